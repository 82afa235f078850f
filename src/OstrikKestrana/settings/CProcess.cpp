/*
 * Asks for the recipient and subject of a test mail and leaves the sending to its caller. DoModal
 * shows the members, and OnOK takes the edits and accepts only when CheckTestRecipient has no
 * refusal. With no default button, keyPressEvent turns Enter into a button click, so the keyboard
 * takes the same path as the mouse.
 */
#include "OstrikKestrana/settings/CProcess.h"

#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/settings/EmailAccountChecks.h"
#include "OstrikKestrana/settings/SettingsWidgets.h"

#include <QFormLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ok::console {

CProcess::CProcess(const ConsoleServices& services, QWidget* parent) : SettingsDialog(services, parent)
{
    setObjectName(QStringLiteral("testMailDialog"));
    setWindowTitle(QStringLiteral("Send Email"));

    auto* intro = new QLabel(
        QStringLiteral("Provide Recipient's Mail ID and Subject for checking SMTP Mail Server Connection."), this);
    intro->setWordWrap(true);
    m_editRecipient = NamedLineEdit(QStringLiteral("editRecipient"), this);
    m_editSubject = NamedLineEdit(QStringLiteral("editSubject"), this);
    auto* form = new QFormLayout;
    AddBuddyRow(form, QStringLiteral("Recipient's Mail ID :"), m_editRecipient);
    AddBuddyRow(form, kSubjectLabel, m_editSubject);

    auto [ok, cancel] = MakeOkCancel(this);
    // Neither button is the default one, nor drawn as one when it has the
    // focus; keyPressEvent gives Enter its work.
    for (QPushButton* button : {ok, cancel}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    m_btnOk = ok;
    connect(ok, &QPushButton::clicked, this, &CProcess::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(Separator(this));
    layout->addLayout(ButtonRow({ok, cancel}));
    resize(490, sizeHint().height());
}

int CProcess::DoModal()
{
    m_editRecipient->setText(m_strRecipient);
    m_editSubject->setText(m_strSubject);
    return SettingsDialog::DoModal();
}

void CProcess::keyPressEvent(QKeyEvent* event)
{
    if (IsPlainEnter(*event)) {
        // Enter presses the focused button; in a field it runs OK and its
        // checks (a dialog without a default button would otherwise end
        // unchecked, or not at all).
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        // With the focus on Cancel, Enter cancels; with the focus in an edit it falls back to OK.
        // A disabled button swallows the key without acting.
        QPushButton* button = focused != nullptr && isAncestorOf(focused) ? focused : m_btnOk;
        if (button->isEnabled()) button->click();
        event->accept();
        return;
    }
    SettingsDialog::keyPressEvent(event);
}

// The members take the texts before the check, so a refused entry followed by Cancel leaves that
// text in them. Callers must use them only when DoModal returns Accepted. The subject is not
// checked here.
void CProcess::OnOK()
{
    m_strRecipient = m_editRecipient->text();
    m_strSubject = m_editSubject->text();
    const QString refusal = CheckTestRecipient(m_strRecipient);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        m_editRecipient->setFocus();
        return;
    }
    accept();
}

}  // namespace ok::console
