#include "Tollwick/ScheduledReports.h"

#include "Tollwick/RunContext.h"
#include "common/directory/UserRowRules.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "platform/FolderTree.h"
#include "common/mail/MailMessage.h"
#include "common/mail/MailAccount.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/ScheduleEntry.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"
#include "platform/PathObstacle.h"

#include <tuple>

namespace ok::tollwick {

namespace {

// How long an entry whose query the server refused waits before it is tried again.
constexpr qint64 kFailedEntryRetrySeconds = 3600;
const QString kNotApplicable = QStringLiteral("N/A");

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString MailCell(const CSelDomainUsersInfo& user)
{
    return user.m_strMail.isEmpty() ? MissingMailText() : user.m_strMail;
}

ReportCell DaysOrNotApplicable(const CSelDomainUsersInfo& user)
{
    if (user.m_strPasswordLastSet.isEmpty()) return kNotApplicable;
    return static_cast<qint64>(user.m_nDaysSinceSet);
}

bool HasComputedExpiry(const CSelDomainUsersInfo& user)
{
    return user.m_tPasswordExpiry.isValid() && !user.m_strPasswordExpiry.isEmpty() &&
           user.m_strPasswordExpiry != NeverExpiredText();
}

}  // namespace

// ---------------------------------------------------------------------------
// Filters and cells

std::optional<QList<ReportCell>> ScheduledReportRow(ReportKind kind, const CSelDomainUsersInfo& user,
                                                    std::optional<int> days, const ok::Clock& clock)
{
    const QDateTime now = clock.Now();
    switch (kind) {
        case ReportKind::NeverExpires:
        case ReportKind::ChangeAtNextLogon: {
            const bool enters = kind == ReportKind::NeverExpires ? user.m_strPasswordExpiry == NeverExpiredText()
                                                                 : user.m_bMustChangePassword;
            if (!enters) return std::nullopt;
            const QString lastSet =
                user.m_strPasswordLastSet.isEmpty() ? MustChangeAtNextLogonText() : user.m_strPasswordLastSet;
            return QList<ReportCell>{user.m_strName, user.m_strDN, MailCell(user), lastSet, DaysOrNotApplicable(user)};
        }
        case ReportKind::Expired:
        case ReportKind::SoonToExpire: {
            if (!HasComputedExpiry(user)) return std::nullopt;
            if (kind == ReportKind::Expired) {
                if (days && IsAfterDaysAgo(*days, user.m_tPasswordExpiry, &clock) != 1) return std::nullopt;
                if (CompareWholeSeconds(user.m_tPasswordExpiry, now) >= 0) return std::nullopt;
            } else {
                if (days && IsBeforeDaysAhead(*days, user.m_tPasswordExpiry, &clock) != 1) return std::nullopt;
                if (CompareWholeSeconds(user.m_tPasswordExpiry, now) <= 0) return std::nullopt;
            }
            return QList<ReportCell>{user.m_strName, user.m_strDN, MailCell(user), user.m_strPasswordLastSet,
                                     user.m_strPasswordExpiry};
        }
        case ReportKind::RecentLogonFailures: {
            if (user.m_strBadPasswordTime.isEmpty()) return std::nullopt;
            if (days && IsAfterDaysAgo(*days, user.m_tBadPasswordTime, &clock) != 1) return std::nullopt;
            const QString expiry = user.m_strPasswordExpiry.isEmpty() ? kNotApplicable : user.m_strPasswordExpiry;
            return QList<ReportCell>{user.m_strName,
                                     user.m_strDN,
                                     MailCell(user),
                                     user.m_strBadPasswordTime,
                                     user.m_strPasswordLastSet,
                                     DaysOrNotApplicable(user),
                                     expiry};
        }
        case ReportKind::PasswordChanged: {
            if (user.m_strPasswordLastSet.isEmpty()) return std::nullopt;
            if (days && !(user.m_nDaysSinceSet < *days)) return std::nullopt;
            return QList<ReportCell>{user.m_strName,
                                     user.m_strDN,
                                     MailCell(user),
                                     user.m_strPasswordLastSet,
                                     static_cast<qint64>(user.m_nDaysSinceSet),
                                     user.m_strPasswordExpiry};
        }
    }
    return std::nullopt;
}

QString DaysCaption(const QString& dayRangeLine)
{
    const std::optional<int> days = DayRangeCount(dayRangeLine);
    return days ? QString::number(*days) + QStringLiteral(" Days") : QStringLiteral("All Days");
}

// ---------------------------------------------------------------------------
// The run

// One domain's part of a run: its settings, its schedules and their due entries.
class CScheduledReports::DomainPass {
public:
    DomainPass(CScheduledReports& run, RunContext& context, const QString& F, SilentMailServers& silent)
        : m_run(run), m_context(context), m_F(F), m_silent(silent)
    {}

    void Run()
    {
        const QString domainFolder = JoinPath(m_context.Places().infoFolder, m_F);
        const std::optional<DomainConnectionSettings> account = ReadAdsSettingFile(AdsSettingFilePath(domainFolder));
        if (!account) return Trace(QStringLiteral("no connection settings"));
        m_account = *account;

        const QString scheduleFolder = ScheduleFolderPath(domainFolder);
        // A FIFO or a link in its place lists no schedule: none would run, in silence.
        const PathState folder = ExaminePath(m_context.Places().dataRoot, scheduleFolder, PlainEntry::Folder);
        if (folder.kind == PathState::Obstacle) {
            Trace(QStringLiteral("no schedules folder: ") + DescribeObstacle(folder));
            m_context.WarnOnce(m_F, WarningKind::ScheduleFolderNotPlain,
                               QStringLiteral("domain %1: %2, where its schedules' folder belongs; no scheduled "
                                              "report of the domain is sent")
                                   .arg(Quoted(m_F), DescribeObstacle(folder)));
            return;
        }
        // One that cannot be listed (no read permission) lists no schedule either.
        if (const std::optional<QString> why = FolderNotListable(scheduleFolder)) {
            Trace(QStringLiteral("schedules folder not listable: ") + *why);
            m_context.WarnOnce(m_F, WarningKind::FolderNotListable,
                               QStringLiteral("domain %1: its schedules' folder %2 is there, but %3; no scheduled "
                                              "report of the domain is sent until the scheduler may read it")
                                   .arg(Quoted(m_F), Quoted(scheduleFolder), *why),
                               QStringLiteral("schedules"));
            return;
        }

        const std::optional<mail::MailAccount> email =
            mail::ReadMailAccount(EmailSettingFilePath(domainFolder), mail::MailAccountReading::Scheduler);
        if (!email) {
            Trace(QStringLiteral("no e-mail account; no schedule runs"));
            // Schedules that can never run must show in the journal, not only with -v.
            if (!ListEntriesSorted(scheduleFolder, EntryKind::Files).isEmpty()) WarnNoMailAccount(m_context, m_F);
            return;
        }
        m_email = *email;

        for (const QString& name : ListEntriesSorted(scheduleFolder, EntryKind::Files)) {
            if (m_context.StopRequested() || m_abandoned) break;
            const QString path = JoinPath(scheduleFolder, name);
            QString damage;
            const std::optional<ScheduleSettingFile> schedule = ReadCheckedScheduleSettingFile(path, &damage);
            if (!schedule) {
                // A cut or damaged file is not run by what is left of it (a
                // lost OU selection would mail the whole domain's report).
                // Each file is named: one damaged file must not hide another.
                Warn(
                    WarningKind::SchedulePassedOver, name,
                    damage.isEmpty()
                        ? QStringLiteral("its file cannot be read; it is passed over")
                        : QStringLiteral("its file %1 cannot be used: %2; it is passed over").arg(Quoted(path), damage),
                    name);
                continue;
            }
            RunSchedule(*schedule);
        }
        WarnSilentServer();
    }

private:
    void Trace(const QString& line) const { m_run.Trace(QStringLiteral("schedules of %1: %2").arg(Quoted(m_F), line)); }
    // ABOUT (when given) makes the warning one a day per schedule, not per domain.
    void Warn(WarningKind kind, const QString& scheduleName, const QString& line, const QString& about = {}) const
    {
        m_context.WarnOnce(m_F, kind,
                           QStringLiteral("domain %1, schedule %2: %3").arg(Quoted(m_F), Quoted(scheduleName), line),
                           about);
    }

    // The one line of the domain's report mails that a silent mail server
    // cost: the cause, and how many were not tried after it.
    void WarnSilentServer() const
    {
        // A silent server with no mail after it is said by that mail's own line.
        if (m_notTried.isEmpty()) return;
        m_context.WarnOnce(
            m_F, WarningKind::MailServerSilent,
            QStringLiteral("domain %1, scheduled reports: the mail server %2 did not answer in time%3; report mails "
                           "to it not tried after one had failed every way: %4 (%5); they count as run today, as a "
                           "mail the server did not take does")
                .arg(Quoted(m_F), Quoted(m_email.server),
                     m_silenceError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_silenceError))
                .arg(m_notTried.size())
                .arg(m_notTried.join(QStringLiteral(", "))));
    }

    void RunSchedule(const ScheduleSettingFile& schedule)
    {
        const QString& name = schedule.m_strScheduleName;
        // The name becomes an archive file name and a field of the schedule log.
        if (!IsSafePathComponent(name) || name.contains(QLatin1Char('`'))) {
            Warn(WarningKind::SchedulePassedOver, name,
                 QStringLiteral("the name cannot be an archive file name, so the schedule is passed over; "
                                "save it again under another name in the console"));
            return;
        }
        const OuScope& scope = schedule.m_ouScope;
        if (scope.m_bSelected && scope.m_arrOUDNs.isEmpty())
            WarnNoOuSelected(m_context, m_F, QStringLiteral("schedule %1").arg(Quoted(name)),
                             QStringLiteral("its report lists nobody (it is mailed all the same when due)"),
                             ChooseScheduleOusAgain(), name);
        for (const QString& line : schedule.m_arrEntries) {
            if (m_context.StopRequested() || m_abandoned) return;
            RunEntry(schedule, EntryLine::Parse(line));
        }
    }

    void RunEntry(const ScheduleSettingFile& schedule, const EntryLine& entry)
    {
        const QDateTime now = m_run.m_services.clock->Now();
        if (std::tuple(now.time().hour(), now.time().minute()) < std::tuple(entry.Hour(), entry.Minute())) return;
        const ScheduleRunRow row{m_F, schedule.m_strScheduleName, entry.m_strType, entry.m_strTime};
        QDate decidedDay;
        if (!m_context.IsScheduleDue(row, now, &decidedDay)) return;
        // The date tests come before the query: an entry that is not for
        // today costs no search of the directory.
        if (!entry.MatchesDate(now.date())) return;

        const QString entryKey = FormatScheduleLogLine(row);
        if (const auto failed = m_run.m_failedEntries.constFind(entryKey); failed != m_run.m_failedEntries.cend()) {
            const qint64 since = failed->secsTo(now);
            if (since >= 0 && since < kFailedEntryRetrySeconds) return;
        }
        if (!AccountUsable()) {
            // Without -v the journal must still say which reports wait, and
            // for how long: the entry stays due for the rest of the day.
            Warn(WarningKind::ReportHeld, schedule.m_strScheduleName,
                 QStringLiteral("the report due at %1 (%2) is held, because %3; it is sent once the account works "
                                "again today, and not at all if it does not before the day ends")
                     .arg(entry.m_strTime, entry.m_strType, m_accountProblem),
                 schedule.m_strScheduleName);
            return;
        }
        stDomainUsersResult users;
        const OuScope& scope = schedule.m_ouScope;
        const bool queried = m_run.m_services.directory->QueryUsers(
            m_account, scope.m_bSelected ? std::optional(scope.m_arrOUDNs) : std::nullopt, &users);
        if (!queried) {
            // An incomplete user list would make wrong reports: nothing is
            // sent or recorded. A lost connection stops the domain's other
            // schedules until the next run; a search the server refused stops
            // only this entry, tried again after an hour.
            const QString reason =
                users.m_bConnectionFailed
                    ? QStringLiteral("no connection to the directory; retried on the next run")
                    : QStringLiteral("the server refused the search; the entry is retried in an hour");
            Trace(QStringLiteral("the user query of schedule %1 failed: %2")
                      .arg(Quoted(schedule.m_strScheduleName), reason));
            Warn(WarningKind::FailedQuery, schedule.m_strScheduleName,
                 QStringLiteral("the user query failed: ") + reason);
            if (users.m_bConnectionFailed)
                m_abandoned = true;
            else
                m_run.m_failedEntries.insert(entryKey, now);
            return;
        }
        m_run.m_failedEntries.remove(entryKey);
        if (m_context.StopRequested()) return;
        if (scope.m_bSelected)
            WarnSelectedOusGone(m_context, m_F, QStringLiteral("schedule %1").arg(Quoted(schedule.m_strScheduleName)),
                                scope.m_arrOUNames, scope.m_arrOUDNs, users.m_arrGoneOUDNs,
                                QStringLiteral("its report lists nobody"), ChooseScheduleOusAgain(),
                                schedule.m_strScheduleName);
        ProduceAndMail(schedule, users, row, decidedDay);
    }

    // The account test, made once per domain and run, and only when an entry
    // is due; an account the server refused is not tried again here before
    // the visits would try it (the memory is shared). When it fails,
    // m_accountProblem says why and when it is tried again.
    bool AccountUsable()
    {
        if (!m_accountTested) {
            m_accountTested = true;
            BindFailure failure;
            const std::optional<AccountTestResult> tested =
                m_context.TestDomainAccount(m_F, m_account, m_run.m_services.clock->Now(), false, &failure);
            m_accountOk = tested == AccountTestResult::Ok;
            const QString refusedRetry = QStringLiteral("tried again when its settings change or after an hour");
            if (!tested) {
                Trace(QStringLiteral("the stored account was refused earlier; not tried now"));
                // Only refused credentials are remembered.
                m_accountProblem =
                    QStringLiteral("%1 at an earlier try (the account is %2)")
                        .arg(DescribeBindFailure({BindFailureKind::RefusedCredentials, m_account.server}),
                             refusedRetry);
            } else if (!m_accountOk) {
                Trace(QStringLiteral("the account test failed (%1); retried on the next run")
                          .arg(DescribeBindFailure(failure)));
                const QString retry = tested == AccountTestResult::InvalidCredentials
                                          ? refusedRetry
                                          : QStringLiteral("tried again at the next run");
                m_context.WarnAccountTestFailed(m_F, failure,
                                                QStringLiteral("no schedule runs until it succeeds; ") + retry);
                m_accountProblem = QStringLiteral("%1 (the account is %2)").arg(DescribeBindFailure(failure), retry);
            }
        }
        return m_accountOk;
    }

    void ProduceAndMail(const ScheduleSettingFile& schedule, const stDomainUsersResult& users,
                        const ScheduleRunRow& row, const QDate& decidedDay)
    {
        const ScheduledReportServices& services = m_run.m_services;
        const ReportFileWriter& write = services.writeReportFile;
        const QString ouText = schedule.m_ouScope.OuText();

        OutgoingMail mail;
        QString subject = schedule.m_strSubject.trimmed();
        mail.subject = subject.isEmpty() ? QStringLiteral("Ostrik Kestrana") : subject;
        mail.to = schedule.m_strRecipients;
        mail.account = m_email;
        mail.kind = schedule.m_strScheduleName;
        mail.carriesReportFiles = true;
        const SchedulerPlaces& places = m_context.Places();
        const MailPlaces mailPlaces{places.testBaseFolder,
                                    JoinPath({places.dataRoot, QStringLiteral("ScheduleDatafile"), m_F})};

        for (const ReportKind kind : ReportKindsInSchedulerOrder()) {
            const ok::ScheduledReport& chosen = schedule.Report(kind);
            if (chosen.m_strTitle.isEmpty()) continue;
            const bool hasDayRange = ReportKindInfoOf(kind).hasDayLine;
            const std::optional<int> days = hasDayRange ? DayRangeCount(chosen.m_strDays) : std::nullopt;
            const QString caption = hasDayRange ? DaysCaption(chosen.m_strDays) : QString();
            const QString dayRange = hasDayRange ? chosen.m_strDays : QString();

            ReportTable& grid = m_run.m_grids.Grid(kind);
            grid.RemoveAllRows();
            for (const CSelDomainUsersInfo& user : users.m_lstUsers) {
                if (auto cells = ScheduledReportRow(kind, user, days, *services.clock)) grid.AddRow(std::move(*cells));
            }
            const std::array<std::pair<bool, QString>, 3> formats = {{
                {schedule.m_bCSV, QStringLiteral("CSV")},
                {schedule.m_bHTML, QStringLiteral("HTML")},
                {schedule.m_bPDF, QStringLiteral("PDF")},
            }};
            for (const auto& [chosenFormat, format] : formats) {
                if (!chosenFormat) continue;
                QString error;
                const std::optional<QString> path = write(m_run.m_grids, dayRange, chosen.m_strTitle, m_account.domain,
                                                          ouText, caption, format, services.clock->Now(), &error);
                if (path) {
                    mail.Attachments(kind) << *path;
                } else {
                    // Left out: the mail goes with the files that were written.
                    Trace(QStringLiteral("schedule %1: %2 %3 not written: %4")
                              .arg(Quoted(row.scheduleName), chosen.m_strTitle, format, error));
                    Warn(WarningKind::ReportNotWritten, row.scheduleName,
                         QStringLiteral("the report %1 (%2) was not written and is left out of the mail: %3")
                             .arg(Quoted(chosen.m_strTitle), format, error));
                }
            }
        }

        if (m_context.StopRequested()) {
            // Shutting down between the files and the mail: nothing goes out
            // and nothing is recorded; the entry runs after the restart.
            DeleteFolderTree(JoinPath(mailPlaces.testBaseFolder, QStringLiteral("test")));
            return;
        }
        MakeOwnerOnlyFolder(mailPlaces.archiveRoot);
        // The warning of a failed mail names its copy only once it is written.
        bool copyKept = false;
        mail.failedCopyKept = [&copyKept] { copyKept = true; };
        mail.copyNotKept = [this, &row](const QString& why) {
            WarnCopyNotKept(m_context, m_F, QStringLiteral("schedule %1").arg(Quoted(row.scheduleName)),
                            row.scheduleName, why);
        };
        bool silenced = false;
        m_silent.Prepare(mail, &silenced);
        QString error;
        const bool sent = services.mailer->Send(mail, mailPlaces, &error);
        if (!sent && m_context.StopRequested()) {
            // The stop cut the mail short: the entry runs after the restart.
            Trace(QStringLiteral("schedule %1: mail stopped; not recorded").arg(Quoted(row.scheduleName)));
            return;
        }
        // Without a refused recipient the server takes all or none of them.
        const qsizetype recipients = mail::SplitAddressList(mail.to).size();
        const QString copyPlace = copyKept ? QStringLiteral("its copy is under Failed")
                                           : QStringLiteral("and no copy of it could be kept under Failed");
        if (!sent && recipients == 0) {
            // The schedule's to mend, not the mail server's fault.
            Warn(WarningKind::NoRecipient, row.scheduleName,
                 QStringLiteral("the schedule's recipient list is empty, so its report mail went to nobody; the "
                                "entry counts as run today, %1; name the recipients in the schedule's e-mail page")
                     .arg(copyPlace),
                 row.scheduleName);
        } else if (!sent && !mail.notTriedBecause.isEmpty()) {
            // Said with the others of the domain, in one line, after the pass.
            m_notTried << QStringLiteral("schedule %1").arg(Quoted(row.scheduleName));
        } else if (!sent) {
            if (silenced) m_silenceError = error;
            Warn(WarningKind::MailNotSent, row.scheduleName,
                 QStringLiteral("the report mail was not accepted by the mail server%1; the entry counts as run "
                                "today, %2%3")
                     .arg(error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error), copyPlace,
                          silenced ? QStringLiteral("; the mail server did not answer in time, so the run's other "
                                                    "report mails to it are not tried")
                                   : QString()));
        }
        m_context.Inform(
            QStringLiteral("domain %1, schedule %2 (%3 %4): %5 files attached, %6 of %7 recipients accepted")
                .arg(Quoted(m_F), Quoted(row.scheduleName), row.scheduleType, row.scheduleTime)
                .arg(mail.AllAttachments().size())
                .arg(sent ? recipients : 0)
                .arg(recipients));
        Trace(QStringLiteral("schedule %1 (%2 %3): mail %4")
                  .arg(Quoted(row.scheduleName), row.scheduleType, row.scheduleTime,
                       sent ? QStringLiteral("sent") : QStringLiteral("failed")));
        // A failed mail counts as run for the day all the same; its copy in
        // Failed/ (when one could be kept) and the warning record it.
        m_context.RecordScheduleRun(decidedDay, row);
    }

    CScheduledReports& m_run;
    RunContext& m_context;
    const QString m_F;
    DomainConnectionSettings m_account;
    mail::MailAccount m_email;
    bool m_accountTested = false;
    bool m_accountOk = false;
    QString m_accountProblem;     // why the account cannot be used, when it cannot
    SilentMailServers& m_silent;  // the mail servers of the whole run that did not answer in time
    QString m_silenceError;       // the failure of this domain's mail its server did not answer in time
    QStringList m_notTried;       // this domain's report mails not tried after a server was silent
    bool m_abandoned = false;     // a query lost its connection: the rest waits for the next run
};

CScheduledReports::CScheduledReports(ScheduledReportServices services) : m_services(std::move(services))
{
    if (!m_services.writeReportFile) {
        m_services.writeReportFile = [](const SchedulerReportGrids& grids, const QString& dayRange,
                                        const QString& title, const QString& domain, const QString& ouText,
                                        const QString& dayText, const QString& format, const QDateTime& now,
                                        QString* error) {
            return WriteReportFile(grids, dayRange, title, domain, ouText, dayText, format, now, error);
        };
    }
}

void CScheduledReports::Trace(const QString& line) const
{
    if (m_services.trace) m_services.trace(line);
}

int CScheduledReports::RunScheduledReports(RunContext& context)
{
    SilentMailServers silent;
    for (const QString& F : context.GetDomainFolders()) {
        if (context.StopRequested()) break;
        DomainPass(*this, context, F, silent).Run();
    }
    return 1;
}

}  // namespace ok::tollwick
