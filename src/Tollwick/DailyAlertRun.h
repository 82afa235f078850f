#pragma once

// The daily alert run of one domain: the administrators' report of the users
// whose passwords soon expire, the users' reminders under the domain's rule,
// and the report on those reminders. The directory and the mail dispatcher
// are behind small interfaces so the run can be tested with fakes and a fixed
// clock; the real ones call the shared directory and mail code.

#include "Tollwick/AlertRun.h"
#include "Tollwick/directory/TollwickDirectory.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "common/reportdocs/ReportTable.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ok::tollwick {

// The directory as the alert run needs it.
class AlertDirectory {
public:
    virtual ~AlertDirectory() = default;
    virtual bool CheckDomainCredentials(const DomainConnectionSettings& account) = 0;
    // With OU_DNS, the users one level below each OU; without, the whole
    // domain. False when the query failed or was cut short.
    virtual bool QueryUsers(const DomainConnectionSettings& account, const std::optional<QStringList>& ouDns,
                            stDomainUsersResult* result) = 0;
};

// One mail of the run, as the dispatcher takes it (no attachments).
struct AlertMail {
    QString body;  // HTML
    QString subject;
    QString to;
    QString server;
    QString portText;
    QString user;
    QString password;  // in clear; never logged
    QString sender;
    QString sslText;
    QString authText;
    QString kind;         // "Notification", "Users" or "Users mail Status"
    QString archiveRoot;  // <data root>/AlertDatafiles/<domain>
    // False: a failure keeps no copy under Failed (one was kept earlier today).
    bool keepFailedCopy = true;
};

class AlertMailer {
public:
    virtual ~AlertMailer() = default;
    // True when the mail was sent; otherwise *ERROR says why (never the password).
    // MAIL is taken by value: its body is let go of as soon as the message holds it.
    virtual bool Dispatch(AlertMail mail, QString* error) = 0;
};

// The real ones: the scheduler's directory functions and DispatchMail.
class LdapAlertDirectory final : public AlertDirectory {
public:
    explicit LdapAlertDirectory(const ok::Clock* clock = nullptr) : m_clock(clock) {}
    bool CheckDomainCredentials(const DomainConnectionSettings& account) override;
    bool QueryUsers(const DomainConnectionSettings& account, const std::optional<QStringList>& ouDns,
                    stDomainUsersResult* result) override;

private:
    const ok::Clock* m_clock;
};

class DispatcherAlertMailer final : public AlertMailer {
public:
    // TEST_BASE_FOLDER is handed on to DispatchMail (alert mails remove nothing).
    explicit DispatcherAlertMailer(QString testBaseFolder) : m_testBaseFolder(std::move(testBaseFolder)) {}
    bool Dispatch(AlertMail mail, QString* error) override;

private:
    QString m_testBaseFolder;
};

// Rebuilds the columns of GRID (the administrators' report) from a template's
// column line and fills KEYS with the recognised keys as written, in column
// order. True when at least one key was recognised.
bool SetAlertColumns(ReportTable& grid, const QString& columnLine, QStringList* keys);

// "D days and H hours" for the time from NOW to EXPIRY.
QString RemainingTimeText(const QDateTime& now, const QDateTime& expiry);

// The base test of the report and of every rule: the expiry is known, not
// "Never Expired", later than NOW and before NOW + DAYS days.
bool ExpiresWithinDays(const CSelDomainUsersInfo& user, int days, const ok::Clock& clock);

// The day counts for which USER is to be reminded today under RULE ("0", "1"
// or "2") with the run's rule texts; one entry per reminder (rule "1" may
// give several, any other rule none).
QList<int> ReminderDayCounts(const CSelDomainUsersInfo& user, const AlertArguments& args, const ok::Clock& clock);

// True when MAIL is one valid address a reminder can go to: no list, no
// control character, and the system's address rule holds.
bool IsSingleMailAddress(const QString& mail);

class DailyAlertRun final : public AlertRun {
public:
    DailyAlertRun(const ok::Clock& clock, AlertDirectory& directory, AlertMailer& mailer);

    // Fills the scheduler object's grids 1234577 (administrators' report) and
    // 123480 (mail status). kAlertRunDone when the run did its work (mails may
    // still have failed; one "info:" line tells what went out);
    // kAlertRunFailed when the connection settings could not be read, the
    // account was refused, the domain name cannot name an archive folder, or
    // the user query failed (nothing was sent then); kAlertRunNoMailAccepted
    // when mails were due and not one of them was accepted by the server.
    // Every accepted mail is entered in the domain's mail ledger of the day
    // (MailLedger) and a mail the ledger holds is not sent again: its status
    // row says it was sent.
    int RunAlert(CTollwickDlg& dlg, const AlertArguments& args) override;

private:
    const ok::Clock& m_clock;
    AlertDirectory& m_directory;
    AlertMailer& m_mailer;
};

// The texts of the run's mails.
QString AlertReportHeader(const QString& domainFolder, const QString& ouText, const QString& dayText,
                          const QString& stamp);
QString MailStatusHeader(const QString& domainFolder, const QString& ouText, const QString& stamp);
QString ReminderBody(const QString& userName, const QString& remaining, const QString& userText);

}  // namespace ok::tollwick
