#pragma once

// The daily alert run of one domain: the administrators' report of the users
// whose passwords soon expire, the users' reminders under the domain's rule,
// and the report on those reminders. The directory and the mail dispatcher
// are the scheduler's ports, so the run can be tested with fakes and a fixed
// clock.

#include "Tollwick/AlertRun.h"
#include "Tollwick/directory/SchedulerDirectory.h"
#include "Tollwick/directory/TollwickDirectory.h"
#include "Tollwick/mail/MailDispatcher.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/reportdocs/ReportTable.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace ok::tollwick {

// Rebuilds the columns of GRID (the administrators' report) from a template's
// column line and fills KEYS with the recognised keys as written, in column
// order. True when at least one key was recognised.
bool SetAlertColumns(ReportTable& grid, const QString& columnLine, QStringList* keys);

// "D days and H hours" for the time from NOW to EXPIRY.
QString RemainingTimeText(const QDateTime& now, const QDateTime& expiry);

// The base test of the report and of every rule: the expiry is known, not
// "Never Expired", later than NOW and before NOW + DAYS days.
bool ExpiresWithinDays(const CSelDomainUsersInfo& user, int days, const ok::Clock& clock);

// The day counts for which USER is to be reminded today under the rule of
// SETTINGS ("0", "1" or "2") with its day counts; one entry per reminder
// (rule "1" may give several, any other rule none).
QList<int> ReminderDayCounts(const CSelDomainUsersInfo& user, const NotificationFile& settings, const ok::Clock& clock);

class DailyAlertRun final : public AlertRun {
public:
    DailyAlertRun(const ok::Clock& clock, SchedulerDirectory& directory, MailSender& mailer);

    // Fills the run's grids 1234577 (administrators' report) and 123480 (mail
    // status). kAlertRunDone when the run did its work (mails may still have
    // failed; one "info:" line tells what went out); kAlertRunFailed when the
    // domain name cannot name an archive folder or the user query failed
    // (nothing was sent then); kAlertRunNoMailAccepted when mails were due and
    // not one of them was accepted by the server. Every accepted mail is
    // entered in the domain's mail ledger of the day (MailLedger) and a mail
    // the ledger holds is not sent again: its status row says it was sent.
    // The account is the visit's, already tested: it is not tested again.
    int RunAlert(RunContext& context, const DomainAlert& alert) override;

    // The two off-screen grids of the last run (timer thread only).
    const ReportTable& AdminAlertGrid() const { return m_gridAdminAlert; }
    const ReportTable& MailStatusGrid() const { return m_gridMailStatus; }

private:
    const ok::Clock& m_clock;
    SchedulerDirectory& m_directory;
    MailSender& m_mailer;
    ReportTable m_gridAdminAlert;  // 1234577, columns from the column template
    ReportTable m_gridMailStatus;  // 123480
};

// The texts of the run's mails.
QString AlertReportHeader(const QString& domainFolder, const QString& ouText, const QString& dayText,
                          const QString& stamp);
QString MailStatusHeader(const QString& domainFolder, const QString& ouText, const QString& stamp);
QString ReminderBody(const QString& userName, const QString& remaining, const QString& userText);

}  // namespace ok::tollwick
