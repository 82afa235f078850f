/*
 * Collects the recipients, subject and file format for mailing a report; nothing is sent from
 * here. DoModal fills the edits from the public members, and OnOK has CheckReportRecipients judge
 * the entry before copying the controls back. Because that copy comes last, a refused entry leaves
 * the members with their former values.
 */
#include "OstrikKestrana/settings/CEmailAddressRecipient.h"

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/settings/EmailAccountChecks.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"
#include "common/settingsfiles/SettingsNames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ok::console {

CEmailAddressRecipient::CEmailAddressRecipient(const ConsoleServices& services, QWidget* parent)
    : SettingsDialog(services, parent)
{
    setObjectName(QStringLiteral("recipientDialog"));
    setWindowTitle(QStringLiteral("Send report to email"));

    m_editRecipients = NamedLineEdit(QStringLiteral("editRecipients"), this);
    m_editSubject = NamedLineEdit(QStringLiteral("editSubject"), this);
    m_comboFormat = new QComboBox(this);
    m_comboFormat->setObjectName(QStringLiteral("comboFormat"));
    m_comboFormat->addItems({QStringLiteral("HTML"), QStringLiteral("PDF"), QStringLiteral("CSV")});

    auto* form = new QFormLayout;
    AddBuddyRow(form, QStringLiteral("Recipient Email Address :"), m_editRecipients);
    AddBuddyRow(form, kSubjectLabel, m_editSubject);
    AddBuddyRow(form, kReportFormatLabel, m_comboFormat);

    auto [ok, cancel] = MakeOkCancel(this);
    connect(ok, &QPushButton::clicked, this, &CEmailAddressRecipient::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Separator(this));
    layout->addLayout(ButtonRow({ok, cancel}));
    resize(575, sizeHint().height());
}

// Recipients and subject are refilled from the members on each run. The format starts again at the
// first entry, HTML, whatever m_strFormat holds, so that member is only an output.
int CEmailAddressRecipient::DoModal()
{
    m_editRecipients->setText(m_strRecipients);
    m_editSubject->setText(m_strSubject);
    m_comboFormat->setCurrentIndex(0);
    return SettingsDialog::DoModal();
}

void CEmailAddressRecipient::OnOK()
{
    const QString recipients = m_editRecipients->text().trimmed();
    const QString subject = m_editSubject->text().trimmed();
    // An empty refusal means the entry passed. One call judges both texts, so the message itself
    // tells which edit gets the focus: the subject for kSubjectUnsafeMessage, the recipients for
    // any other.
    const QString refusal = CheckReportRecipients(recipients, subject);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        (refusal == ok::kSubjectUnsafeMessage ? m_editSubject : m_editRecipients)->setFocus();
        return;
    }
    // The caller gets both texts as they stand in the edits; the checks above
    // worked on trimmed copies, and each caller trims where it needs to.
    m_strRecipients = m_editRecipients->text();
    m_strSubject = m_editSubject->text();
    m_strFormat = m_comboFormat->currentText();
    accept();
}

}  // namespace ok::console
