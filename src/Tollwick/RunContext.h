#pragma once

// What a run (the daily alert run of a domain, the scheduled-report run) may
// ask of the scheduler while it works: due checks and recording, the account
// test through the shared memory of refused accounts, the once-a-day
// warnings, and whether the stop has begun. The scheduler object implements
// it; tests hand the runs a stand-in or the real object.

#include "Tollwick/RunLog.h"
#include "Tollwick/directory/SchedulerDirectory.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace ok::tollwick {

// What went wrong in a way the administrator must hear of even without -v.
enum class WarningKind {
    RefusedAccount,        // the server refused the stored directory account
    FailedQuery,           // a user query failed or was cut short
    ReportNotWritten,      // a scheduled report file could not be written
    MailNotSent,           // a mail was not accepted by the server
    MailServerSilent,      // a mail server did not answer in time: the run's other mails to it were not tried
    NoRecipient,           // the administrators' or a schedule's address list is empty: its mail goes nowhere
    NoMailAccount,         // the domain's e-mail account settings are missing or unreadable
    MailLedgerNotWritten,  // the ledger of accepted mails could not be opened or written
    AlertRunFailed,        // the alert run could not start or broke off
    ReportRunFailed,       // the scheduled-report run broke off
    SchedulePassedOver,    // a schedule whose file cannot be read or used, or whose name cannot name an archive file
    NoReportColumns,       // the administrators' report has no column it knows: not sent
    NoAlertSettings,       // alerts are switched on, but the notification settings cannot be read or used
    // Something that is not a plain file or folder (a link, a FIFO, a socket)
    // where a file of the domain belongs: the domain's mail stops.
    DomainFolderNotPlain,        // in place of the domain's folder under info/
    ConnectionSettingsNotPlain,  // at the connection settings file (or a folder on its way)
    NotifierSwitchNotPlain,      // at the alerts' switch file (or a folder on its way)
    ScheduleFolderNotPlain,      // in place of the domain's folder of schedules
    InfoFolderNotPlain,          // in place of info/ itself (said for the data root): every domain stops
    ArchiveCopyNotKept,          // a mail's copy could not be kept in the domain's archive
    ReportHeld,                  // a due scheduled report waits for the domain's account to work
    // What the console never writes:
    NotifierSwitchUnknown,  // the alerts' switch file holds neither "1" nor "0": it reads as off
    // Settings that remind nobody, or report on nobody:
    NoOuSelected,       // "[SELECTED]" with no OU under it
    SelectedOusGone,    // chosen OUs no longer in the directory
    AlertTimeNotADay,   // an alert hour above 23 or a minute above 59
    FolderNotListable,  // the domain's folder or its schedules' folder cannot be listed
    // A run only this process knows of: a restart runs it again.
    AlertLogNotWritten,  // the alert log could not record the run
    // The account test failed for another cause than refused credentials:
    DirectoryUnreachable,     // no answer from the server
    TlsRefused,               // StartTLS refused, or no TLS on the port
    CertificateNotTrusted,    // the server's certificate is not trusted here
    CertificateNameMismatch,  // the server's certificate is for another host name
    TlsUnexamined,            // the TLS handshake failed and the certificate could not be examined
    TlsStartTimedOut,         // the server did not finish StartTLS and the handshake in time
    AccountTestFailed,        // any other cause (the library's text says it)
};

// The scheduler's folders, fixed when it starts.
struct SchedulerPlaces {
    QString dataRoot;        // the data root
    QString infoFolder;      // <data root>/info: one folder per domain
    QString testBaseFolder;  // where the scratch folder "test" of the report files goes
};

class RunContext {
public:
    virtual ~RunContext() = default;

    virtual const SchedulerPlaces& Places() const = 0;
    // The domain folders under info/, in a stable order.
    virtual QStringList GetDomainFolders() const = 0;

    // True when ROW has not run on the current schedule day; *DECIDED_DAY
    // gets the day the decision belongs to, to be handed to
    // RecordScheduleRun. NOW is the caller's one reading of the clock for the
    // whole decision.
    virtual bool IsScheduleDue(const ScheduleRunRow& row, const QDateTime& now, QDate* decidedDay) = 0;
    // Records a run under the day it was decided; false when that day is over.
    virtual bool RecordScheduleRun(const QDate& decidedDay, const ScheduleRunRow& row) = 0;

    // The account test of domain F through the one memory of refused
    // accounts: nullopt when the account was refused earlier and is not to be
    // tried now. *FAILURE (when given) gets the cause of a failed test.
    virtual std::optional<AccountTestResult> TestDomainAccount(const QString& F,
                                                               const DomainConnectionSettings& account,
                                                               const QDateTime& now, bool alertMinute,
                                                               BindFailure* failure) = 0;
    // The warning of a failed account test, by its cause and naming the
    // server; CONSEQUENCE says what the scheduler does about it.
    virtual void WarnAccountTestFailed(const QString& F, const BindFailure& failure, const QString& consequence) = 0;
    // "warning: " and LINE in the journal, at most once per domain, kind and
    // day (and per ABOUT, when given: a schedule's name). LINE never holds a
    // password. Both threads may call it.
    virtual void WarnOnce(const QString& F, WarningKind kind, const QString& line, const QString& about = {}) = 0;
    // "info: " and LINE in the journal: one line per finished run.
    virtual void Inform(const QString& line) const = 0;
    // True once shutdown has begun; a long run should end between reports.
    virtual bool StopRequested() const = 0;
};

// The one warning of a domain whose e-mail account settings are missing or
// cannot be read: said by whichever run finds it first that day.
inline void WarnNoMailAccount(RunContext& context, const QString& F)
{
    context.WarnOnce(F, WarningKind::NoMailAccount,
                     QStringLiteral("domain \"%1\": the e-mail account settings are missing or cannot be read; no "
                                    "alert or scheduled report mail is sent")
                         .arg(F));
}

// What to change where an OU selection reminds or lists nobody.
inline QString ChooseAlertOusAgain()
{
    return QStringLiteral("choose the OUs again on the domain's Alert Configuration page and apply");
}
inline QString ChooseScheduleOusAgain()
{
    return QStringLiteral("choose its OUs again on the domain's Schedule Reports page");
}

// The line of a "[SELECTED]" OU line with no OU under it. WHERE is "alert"
// or the schedule's part ("schedule \"NAME\""); NOBODY says what the run
// does all the same; WHAT_TO_DO where to choose the OUs again. ABOUT as for WarnOnce.
inline void WarnNoOuSelected(RunContext& context, const QString& F, const QString& where, const QString& nobody,
                             const QString& whatToDo, const QString& about = {})
{
    context.WarnOnce(F, WarningKind::NoOuSelected,
                     QStringLiteral("domain \"%1\", %2: the OU selection (\"[SELECTED]\") names no OU, so %3; %4")
                         .arg(F, where, nobody, whatToDo),
                     about);
}

// The line of the chosen OUs (NAMES and DNS, parallel) of which GONE_DNS are
// no longer in the directory; the run passed them over. WHERE, WHAT_TO_DO and
// ABOUT as for WarnNoOuSelected; NOBODY is what a run with every OU gone does.
inline void WarnSelectedOusGone(RunContext& context, const QString& F, const QString& where, const QStringList& names,
                                const QStringList& dns, const QStringList& goneDns, const QString& nobody,
                                const QString& whatToDo, const QString& about = {})
{
    if (goneDns.isEmpty()) return;
    QStringList gone;
    for (const QString& dn : goneDns) {
        const qsizetype at = dns.indexOf(dn);
        gone << (at >= 0 ? QStringLiteral("\"%1\" (%2)").arg(names.value(at), dn) : dn);
    }
    const bool every = goneDns.size() >= dns.size();
    context.WarnOnce(
        F, WarningKind::SelectedOusGone,
        QStringLiteral("domain \"%1\", %2: %3 no longer in the directory (renamed or deleted): %4; %5; "
                       "%6")
            .arg(F, where, every ? QStringLiteral("every selected OU is") : QStringLiteral("selected OUs are"),
                 gone.join(QStringLiteral(", ")), every ? nobody : QStringLiteral("the run goes on for the other OUs"),
                 whatToDo),
        about);
}

// The one warning a day of a domain's archive that kept no copy of a mail:
// the alert mails and the scheduled reports have archives of their own, so a
// broken one is never hidden by the other's line. WHERE is "alert" or the
// schedule's part ("schedule \"NAME\""); WHY names the folder and what went wrong.
inline void WarnCopyNotKept(RunContext& context, const QString& F, const QString& where, const QString& kind,
                            const QString& why)
{
    const QString archive = where == QLatin1String("alert") ? where : QStringLiteral("schedule");
    context.WarnOnce(F, WarningKind::ArchiveCopyNotKept,
                     QStringLiteral("domain \"%1\", %2: the copy of the mail \"%3\" was not kept: %4; the mails of "
                                    "the domain go out all the same")
                         .arg(F, where, kind, why),
                     archive);
}

// The advice that ends each warning of a run the mail ledger or the alert
// log could not record: a restart today would send those mails again.
inline QString FreeTheSpaceBeforeARestart()
{
    return QStringLiteral("so free the space (or mend the file) before a restart");
}

}  // namespace ok::tollwick
