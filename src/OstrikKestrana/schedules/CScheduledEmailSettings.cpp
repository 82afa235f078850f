/*
 * Collects the mail subject and recipients and hands them, with the sheet, to FinishSchedule,
 * whose check decides whether the wizard may finish. The fields are filled from the sheet only
 * when a schedule is being modified. By the time this page is validated, the earlier pages have
 * put their values into the sheet, so FinishSchedule can work from it.
 */
#include "OstrikKestrana/schedules/CScheduledEmailSettings.h"

#include "OstrikKestrana/core/ConsoleTexts.h"
#include "OstrikKestrana/schedules/CScheduledReportSheet.h"
#include "OstrikKestrana/schedules/ScheduleCommands.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace ok::console {

CScheduledEmailSettings::CScheduledEmailSettings(CScheduledReportSheet& sheet)
    : CPropertyPageExGen(&sheet), m_sheet(sheet)
{
    setObjectName(QStringLiteral("CScheduledEmailSettings"));
    m_strCaption = sheet.m_strTitle;
    AddHeading(QStringLiteral("Subject  of email and recipient email address:"));

    auto* form = new QGridLayout;
    m_pSubject = new QLineEdit(this);
    m_pSubject->setObjectName(QStringLiteral("subject"));
    auto* subjectLabel = new QLabel(kSubjectLabel, this);
    subjectLabel->setBuddy(m_pSubject);
    m_pRecipients = new QPlainTextEdit(this);
    m_pRecipients->setObjectName(QStringLiteral("recipients"));
    // Tab moves on to the next control instead of putting a tab character among the recipients.
    m_pRecipients->setTabChangesFocus(true);
    auto* recipientsLabel = new QLabel(QStringLiteral("Recipient mail address :"), this);
    recipientsLabel->setBuddy(m_pRecipients);
    form->addWidget(subjectLabel, 0, 0);
    form->addWidget(m_pSubject, 0, 1);
    form->addWidget(recipientsLabel, 1, 0, Qt::AlignTop);
    form->addWidget(m_pRecipients, 1, 1);
    Body()->addLayout(form, 1);
}

void CScheduledEmailSettings::initializePage()
{
    // A second run would replace the user's edits with the sheet's values.
    if (m_bInitialised) return;
    m_bInitialised = true;
    SetUpHeader(m_sheet.m_strTitle, QStringLiteral("Set the parameters for sending report."));
    if (m_sheet.m_bModify) {
        m_pSubject->setText(m_sheet.m_strSubject);
        m_pRecipients->setPlainText(m_sheet.m_strRecipients);
    }
}

bool CScheduledEmailSettings::validatePage()
{
    m_strSubject = m_pSubject->text();
    // The text may span several lines, separated by newline characters.
    m_strRecipients = m_pRecipients->toPlainText();
    const QString domainFolder = ExistingDomainFolder(m_sheet.Services(), ActiveDomainOf(m_sheet.Services()).Name());
    const PageCheck check = FinishSchedule(domainFolder, m_strSubject, m_strRecipients, m_sheet);
    // A failed check returns false, so the wizard stays open on this page with the typed text
    // still in its fields.
    return Passes(*m_sheet.Services().messages, check);
}

}  // namespace ok::console
