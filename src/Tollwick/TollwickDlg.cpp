#include "Tollwick/TollwickDlg.h"

#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/DecimalText.h"
#include "platform/Folders.h"
#include "platform/PathObstacle.h"
#include "platform/SafeFiles.h"
#include "platform/TimeTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

namespace ok::tollwick {
namespace {

QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

qint64 MinutesOfDay(const QTime& time) { return qint64(time.hour()) * 60 + time.minute(); }

// TEXT as a journal line may show it: quoted, at most a few dozen
// characters; "nothing" when empty. Its control characters are left as they
// are: the line's writer escapes every line once, and escaped here too, a
// line end would read as a backslash the file does not hold.
QString ShownText(const QString& text)
{
    constexpr qsizetype kMostShown = 40;
    if (text.isEmpty()) return QStringLiteral("nothing");
    const QString shown = text.left(kMostShown);
    return Quoted(text.size() > kMostShown ? shown + QStringLiteral("...") : shown);
}

// What the alerts' switch file at PATH holds, for a line of the journal,
// when it is not the "1" or "0" the console writes; FIRST_LINE is its first
// line as read. Bytes that are plainly not the UTF-16LE text the console
// writes (no NUL byte in them, and UTF-8 text without control characters
// but line ends and tabs: 8-bit text, as a shell's "echo 1 >" leaves)
// are shown as the text they are, and a byte-order mark is named, not
// shown as a character.
QString ShownSwitch(const QString& path, const QString& firstLine)
{
    const std::optional<QByteArray> bytes = ReadRegularFile(path, nullptr, 4096);
    if (!bytes || bytes->isEmpty()) return ShownText(firstLine);
    const QByteArray utf16Bom("\xFF\xFE", 2);
    if (bytes->startsWith(utf16Bom)) {
        const QByteArray rest = bytes->mid(utf16Bom.size());
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(rest.constData()), rest.size() / 2);
        return QStringLiteral("a byte-order mark and then %1").arg(ShownText(text.section(QLatin1Char('\n'), 0, 0)));
    }
    if (bytes->contains('\0')) return ShownText(firstLine);
    // The mark is kept as U+FEFF (the decoder would drop it) so it can be named.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(*bytes);
    const bool controls = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t');
    });
    if (utf8.hasError() || controls) return ShownText(firstLine);
    const bool marked = text.startsWith(QChar(0xFEFF));
    if (marked) text.remove(0, 1);
    return QStringLiteral("%1%2 as 8-bit text, not as UTF-16LE")
        .arg(marked ? QStringLiteral("a byte-order mark and then ") : QString(), ShownText(text));
}

// The alert time of SETTINGS as minutes of the day.
qint64 AlertMinutesOf(const NotificationFile& settings)
{
    return qint64(ReadDecimalInt(settings.m_strAlertHour)) * 60 + ReadDecimalInt(settings.m_strAlertMinute);
}

}  // namespace

CTollwickDlg::CTollwickDlg(const TollwickServices& services, QObject* parent)
    : QObject(parent),
      m_clock(*services.clock),
      m_timers(*services.timers),
      m_directory(*services.directory),
      m_alertRun(services.alertRun),
      m_reportRun(services.reportRun),
      m_periods(services.periods),
      m_trace(services.trace),
      m_warn(services.warn)
{
    m_strDataRoot = services.dataRoot;
    m_strExeFolder = services.programFolder;
    m_strInfoFolder = InfoFolderPath(services.dataRoot);
    m_strTestBaseFolder = services.dataRoot;
    m_places = {m_strDataRoot, m_strInfoFolder, m_strTestBaseFolder};
}

CTollwickDlg::~CTollwickDlg()
{
    m_bStopRequested = true;
    if (m_pScheduleThread.joinable()) m_pScheduleThread.join();
}

void CTollwickDlg::Trace(const QString& line) const
{
    if (m_trace) m_trace(line);
}

void CTollwickDlg::Warn(const QString& line) const
{
    if (m_warn)
        m_warn(line);
    else
        Trace(line);
}

void CTollwickDlg::WarnOnce(const QString& F, WarningKind kind, const QString& line, const QString& about)
{
    const QString text = QStringLiteral("warning: ") + line;
    if (StopRequested()) {
        // Failures once the stop has begun are its own doing (connections
        // cut, the mail program ended): no warning for them in the journal.
        Trace(QStringLiteral("(stopping) ") + text);
        return;
    }
    bool first = false;
    {
        std::lock_guard guard(m_lock);
        const QDate today = m_clock.Now().date();
        if (m_warnedDay != today) {
            m_warnedDay = today;
            m_warned.clear();
        }
        const QString key = F + QLatin1Char('\n') + QString::number(static_cast<int>(kind)) + QLatin1Char('\n') + about;
        first = !m_warned.contains(key);
        if (first) m_warned.insert(key);
    }
    if (first)
        Warn(text);
    else
        Trace(text);
}

void CTollwickDlg::Inform(const QString& line) const
{
    // A run cut short by the stop is not finished: it runs again after the restart.
    if (StopRequested())
        Trace(QStringLiteral("(stopping) info: ") + line);
    else
        Warn(QStringLiteral("info: ") + line);
}

void CTollwickDlg::OnInitDialog()
{
    const QString tempData = JoinPath(m_strDataRoot, QStringLiteral("Temp Data"));
    const QString backup = JoinPath(tempData, QStringLiteral("OKZTR Backup"));
    for (const QString& folder : {tempData, backup}) {
        if (!MakeOwnerOnlyFolder(folder)) Warn(QStringLiteral("cannot create the folder %1").arg(folder));
    }
    m_strAlertLogPath = JoinPath(backup, AlertLogFileName());
    m_strScheduleLogPath = JoinPath(backup, ScheduleLogFileName());

    const QDateTime now = m_clock.Now();
    const QString today = FormatLogDate(now.date());
    QString error;
    if (!QFileInfo::exists(m_strAlertLogPath)) {
        if (!WriteRunLog(m_strAlertLogPath, today, {}, &error)) Warn(error);
    } else {
        LoadAlertLog(m_strAlertLogPath);
    }
    if (!QFileInfo::exists(m_strScheduleLogPath)) {
        if (!WriteRunLog(m_strScheduleLogPath, today, {}, &error)) Warn(error);
    } else {
        LoadScheduleLog(m_strScheduleLogPath);
    }
    {
        std::lock_guard guard(m_lock);
        m_dtScheduleDay = now;
        m_dtAlertDay = now;
    }
    m_timers.StartTimer(kTimerVisit, m_periods.startMs);
}

void CTollwickDlg::LoadRunLog(const QString& path, const std::function<void(const QString&)>& addRow)
{
    const std::optional<RunLogContent> log = ReadRunLog(path);
    if (!log) return;  // unreadable: the list starts empty and the file is left alone
    const QString today = FormatLogDate(m_clock.Now().date());
    std::lock_guard guard(m_lock);
    if (log->day == today) {
        for (const QString& line : log->lines) addRow(line);
        return;
    }
    QString error;
    if (!WriteRunLog(path, today, {}, &error)) Warn(error);
}

void CTollwickDlg::LoadAlertLog(const QString& path)
{
    LoadRunLog(path, [this](const QString& line) { m_lstAlertRuns.prepend({line, QString()}); });
}

void CTollwickDlg::LoadScheduleLog(const QString& path)
{
    LoadRunLog(path, [this](const QString& line) { m_lstScheduleRuns.prepend(ParseScheduleLogLine(line)); });
}

void CTollwickDlg::OnTimer(int id)
{
    if (id == kTimerVisit)
        OnTimer1();
    else if (id == kTimerSchedule)
        OnTimer2();
}

QStringList CTollwickDlg::GetDomainFolders() const
{
    // Anything but a folder in place of info/ (a link, a FIFO) lists no
    // domain; the visits say what is there.
    if (ExaminePath(m_strDataRoot, m_strInfoFolder, PlainEntry::Folder).kind != PathState::Plain) return {};
    return ListDomainFolders();
}

QStringList CTollwickDlg::ListDomainFolders() const
{
    QStringList domains;
    for (const QString& name : ListEntriesSorted(m_strInfoFolder, EntryKind::Folders)) {
        // A plain file (or a link to one) is no domain. Anything else may
        // stand in place of a domain's folder (a link, a FIFO, a socket, a
        // device): listed, so that the visit says what is there.
        const QFileInfo entry(JoinPath(m_strInfoFolder, name));
        if (entry.isFile()) continue;
        // The folder name becomes a line of the alert log: one with a line
        // break or other control character would corrupt it.
        if (IsSafePathComponent(name))
            domains << name;
        else
            Trace(QStringLiteral("passing over the folder %1 under info: not a usable domain name")
                      .arg(Quoted(name.toHtmlEscaped())));
    }
    return domains;
}

void CTollwickDlg::OnTimer1()
{
    m_timers.KillTimer(kTimerVisit);
    if (StopRequested()) return;
    const PathState info = ExaminePath(m_strDataRoot, m_strInfoFolder, PlainEntry::Folder);
    if (info.kind == PathState::Obstacle)
        WarnOnce(QString(), WarningKind::InfoFolderNotPlain,
                 QStringLiteral("data root %1: %2, where the folder of the domains belongs; no alert or scheduled "
                                "report of any domain is sent")
                     .arg(Quoted(m_strDataRoot), DescribeObstacle(info)));
    const QStringList domains = info.kind == PathState::Plain ? ListDomainFolders() : QStringList();
    for (qsizetype i = 0; i < domains.size() && !StopRequested(); ++i) VisitDomain(domains[i], i);
    if (!StopRequested()) m_timers.StartTimer(kTimerSchedule, m_periods.afterVisitMs);
}

void CTollwickDlg::VisitDomain(const QString& F, qsizetype index)
{
    const QString domainFolder = JoinPath(m_strInfoFolder, F);
    const QString where = QStringLiteral("visit %1: ").arg(Quoted(F));

    // Connection settings and the account test.
    const QString accountPath = AdsSettingFilePath(domainFolder);
    const std::optional<DomainConnectionSettings> stored = ReadAdsSettingFile(accountPath);
    if (!stored) {
        Trace(where + QStringLiteral("no connection settings"));
        // A domain's folder the scheduler may not list or enter stops the
        // domain as surely as a missing file, and must not look like one.
        if (const std::optional<QString> why = FolderNotListable(domainFolder)) {
            WarnOnce(F, WarningKind::FolderNotListable,
                     QStringLiteral("domain %1: its folder %2 is there, but %3; no alert or scheduled report of the "
                                    "domain is sent until the scheduler may read it")
                         .arg(Quoted(F), Quoted(domainFolder), *why));
            return;
        }
        WarnNotPlain(F, accountPath, WarningKind::ConnectionSettingsNotPlain,
                     QStringLiteral("its connection settings file"),
                     QStringLiteral("no alert or scheduled report of the domain is sent"));
        return;
    }
    const DomainConnectionSettings& account = *stored;
    // Read once: the account test asks for its alert minute, the alert for the rest.
    const QString settingsPath = NotificationFilePath(domainFolder);
    QString settingsDamage;
    const std::optional<NotificationFile> settings = ReadCheckedNotificationFile(settingsPath, &settingsDamage);
    const QDateTime testTime = m_clock.Now();
    const bool alertMinute = settings && MinutesOfDay(testTime.time()) == AlertMinutesOf(*settings);
    BindFailure failure;
    const std::optional<AccountTestResult> tested = TestDomainAccount(F, account, testTime, alertMinute, &failure);
    if (!tested) {
        Trace(where + QStringLiteral("stored account was refused; not tried again before its settings change, "
                                     "the alert minute or an hour has passed"));
        return;
    }
    switch (*tested) {
        case AccountTestResult::Ok: break;
        case AccountTestResult::InvalidCredentials:
            Trace(where + QStringLiteral("account test failed: invalid credentials"));
            WarnAccountTestFailed(F, failure,
                                  QStringLiteral("tried again when its settings change, at the alert minute, "
                                                 "or after an hour"));
            return;
        case AccountTestResult::Failed:
            Trace(where + QStringLiteral("account test failed: ") + DescribeBindFailure(failure));
            WarnAccountTestFailed(F, failure,
                                  QStringLiteral("no alert until it succeeds; tried again at the next visit"));
            return;
    }

    // The notifier switch: exactly "1".
    const QString switchPath = NotifierSwitchFilePath(domainFolder);
    const std::optional<QString> notifier = ReadNotifierSwitch(switchPath);
    if (!notifier || *notifier != QLatin1String("1")) {
        Trace(where + QStringLiteral("notifications switched off"));
        // A missing switch is a domain switched off; anything else in its
        // place must not pass for one.
        const QString off = QStringLiteral("it reads as switched off, so no alert of the domain is sent");
        if (!notifier)
            WarnNotPlain(F, switchPath, WarningKind::NotifierSwitchNotPlain, QStringLiteral("its alerts' switch file"),
                         off);
        else if (*notifier != QLatin1String("0"))
            // Not what the console writes: switched off as the reader takes
            // it, but never in silence.
            WarnOnce(F, WarningKind::NotifierSwitchUnknown,
                     QStringLiteral("domain %1: %2 holds %3, not the \"1\" or \"0\" the console writes; %4")
                         .arg(Quoted(F), Quoted(switchPath), ShownSwitch(switchPath, *notifier), off));
        return;
    }

    // The notification settings.
    if (!settings) {
        if (!settingsDamage.isEmpty()) {
            // Read by the readers' rules, what is left of a cut or damaged
            // file would run an alert with settings nobody made.
            WarnOnce(F, WarningKind::NoAlertSettings,
                     QStringLiteral("domain %1: alerts are switched on, but the notification settings file %2 "
                                    "cannot be used: %3; no alert is sent")
                         .arg(Quoted(F), Quoted(settingsPath), settingsDamage));
            return;
        }
        const PathState state = ExaminePath(m_strDataRoot, settingsPath, PlainEntry::File);
        if (state.kind == PathState::Missing) {
            // A domain as the console adds it: switched on, not configured
            // yet. No fault, so it spends no warning of the day.
            Trace(where + QStringLiteral("connected; no notification settings yet"));
            return;
        }
        // Settings there, yet no alert can run: said, not only traced, with
        // what stands there when it is no file at all.
        if (state.kind == PathState::Obstacle) {
            WarnNotPlain(F, settingsPath, WarningKind::NoAlertSettings,
                         QStringLiteral("its notification settings file"), QStringLiteral("no alert is sent"));
            return;
        }
        WarnOnce(F, WarningKind::NoAlertSettings,
                 QStringLiteral("domain %1: alerts are switched on, but the notification settings file %2 cannot be "
                                "read; no alert is sent")
                     .arg(Quoted(F), Quoted(settingsPath)));
        return;
    }

    // Settings that would remind nobody, said though the visit goes on.
    const int hourRead = ReadDecimalInt(settings->m_strAlertHour);
    const int minuteRead = ReadDecimalInt(settings->m_strAlertMinute);
    if (hourRead > 23 || minuteRead > 59) {
        const qint64 at = AlertMinutesOf(*settings);
        const QString when = at >= 24 * 60
                                 ? QStringLiteral("the alert time never comes, so no alert is sent")
                                 : QStringLiteral("the alert runs at %1")
                                       .arg(QTime(int(at / 60), int(at % 60)).toString(QStringLiteral("HH:mm")));
        WarnOnce(F, WarningKind::AlertTimeNotADay,
                 QStringLiteral("domain %1: the alert time of %2 (hour %3, minute %4) is no time of day, with an hour "
                                "above 23 or a minute above 59: %5; set the alert time again on the domain's Alert "
                                "Configuration page and apply")
                     .arg(Quoted(F), Quoted(settingsPath), ShownText(settings->m_strAlertHour),
                          ShownText(settings->m_strAlertMinute), when));
    }
    if (settings->m_ouScope.m_bSelected && settings->m_ouScope.m_arrOUDNs.isEmpty())
        WarnNoOuSelected(*this, F, QStringLiteral("alert"),
                         QStringLiteral("the alert reminds nobody (the administrators' report lists nobody)"),
                         ChooseAlertOusAgain());

    // The alert time.
    const QDateTime now = m_clock.Now();
    const qint64 nowMinutes = MinutesOfDay(now.time());
    const qint64 alertMinutes = AlertMinutesOf(*settings);
    if (nowMinutes < alertMinutes) {
        Trace(where + QStringLiteral("connected; alert time not reached"));
        return;
    }
    RollAlertDayIfNeeded(now);
    if (!IsAlertDue(F, alertMinutes, nowMinutes)) {
        Trace(where + QStringLiteral("connected; alerted today"));
        return;
    }
    if (!m_alertRun) {
        Trace(where + QStringLiteral("connected; alert due, but this build has no alert run"));
        return;
    }
    if (const auto retry = m_alertRetries.constFind(F); retry != m_alertRetries.cend()) {
        if (retry->day != now.date()) {
            m_alertRetries.remove(F);  // yesterday's failures do not delay today's alert
        } else if (now < retry->notBefore) {
            Trace(where + QStringLiteral("connected; no mail was accepted at the last try, tried again at %1")
                              .arg(retry->notBefore.toString(QStringLiteral("HH:mm:ss"))));
            return;
        }
    }

    Trace(where + QStringLiteral("connected; running the alert"));
    try {
        const int result = m_alertRun->RunAlert(*this, {F, account, *settings});
        if (result == kAlertRunFailed) {
            Trace(where + QStringLiteral("alert run failed; not recorded, tried again at the next visit"));
            return;
        }
        if (result == kAlertRunNoMailAccepted) {
            AlertRetry& retry = m_alertRetries[F];
            if (retry.day != now.date()) retry = {now.date(), 0, {}};
            ++retry.failures;
            const qint64 pause = AlertRetryPauseMs(m_periods.retryBaseMs, retry.failures);
            retry.notBefore = m_clock.Now().addMSecs(pause);
            Trace(where + QStringLiteral("no mail of the alert run was accepted; not recorded, tried again in %1 s")
                              .arg(pause / 1000.0));
            return;
        }
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        Trace(where + QStringLiteral("alert run failed: %1").arg(what));
        WarnOnce(
            F, WarningKind::AlertRunFailed,
            QStringLiteral("domain %1, alert: the run broke off (%2); it counts as run today").arg(Quoted(F), what));
    }
    if (StopRequested()) {
        // The stop cut the run short somewhere: it runs again after the restart.
        Trace(where + QStringLiteral("alert run stopped; not recorded, run again at the next start"));
        return;
    }
    m_alertRetries.remove(F);

    // Recorded whatever else happened in the run: the domain counts as alerted.
    QString error;
    bool logged = true;
    {
        std::lock_guard guard(m_lock);
        const qsizetype at = std::min(index, m_lstAlertRuns.size());
        m_lstAlertRuns.insert(at, {F, FormatRunTime(now.time())});
        QStringList known;
        for (const AlertRunRow& row : m_lstAlertRuns)
            if (row.domain != F) known << row.domain;
        logged = AddRunLogLine(m_strAlertLogPath, FormatLogDate(m_dtAlertDay.date()), F, true, known, &error);
    }
    // Only this process knows the run took place: after a restart the
    // ledger alone stands between the users and a second copy of each mail.
    if (!logged)
        WarnOnce(F, WarningKind::AlertLogNotWritten,
                 QStringLiteral("domain %1, alert: the run could not be recorded in the alert log: %2; a restart "
                                "today runs the alert again, and every mail of the run that the mail ledger could "
                                "not record goes out again, %3")
                     .arg(Quoted(F), error, FreeTheSpaceBeforeARestart()));
}

void CTollwickDlg::WarnNotPlain(const QString& F, const QString& path, WarningKind kind, const QString& role,
                                const QString& consequence)
{
    const PathState state = ExaminePath(m_strDataRoot, path, PlainEntry::File);
    // Missing is no fault; plain by now means it changed since the read
    // failed, and the next visit reads it.
    if (state.kind != PathState::Obstacle) return;
    QString place = role;
    if (state.at != QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {
        const QString domainFolder = QDir::cleanPath(QFileInfo(JoinPath(m_strInfoFolder, F)).absoluteFilePath());
        const bool inPlaceOfDomain = !state.at.startsWith(domainFolder + QLatin1Char('/'));
        if (inPlaceOfDomain) kind = WarningKind::DomainFolderNotPlain;
        place = state.at == domainFolder ? QStringLiteral("the domain's folder")
                                         : QStringLiteral("a folder on the way to ") + role;
    }
    WarnOnce(F, kind,
             QStringLiteral("domain %1: %2, where %3 belongs; %4")
                 .arg(Quoted(F), DescribeObstacle(state), place, consequence));
}

std::optional<AccountTestResult> CTollwickDlg::TestDomainAccount(const QString& F,
                                                                 const DomainConnectionSettings& account,
                                                                 const QDateTime& now, bool alertMinute,
                                                                 BindFailure* failure)
{
    const QByteArray digest = AccountDigest(account);
    if (!m_refusedAccounts.MayTry(F, digest, now, alertMinute)) return std::nullopt;
    BindFailure cause;
    const AccountTestResult result = m_directory.TestAccount(account, &cause);
    m_refusedAccounts.Record(F, digest, result, now);
    if (failure) *failure = cause;
    return result;
}

void CTollwickDlg::WarnAccountTestFailed(const QString& F, const BindFailure& failure, const QString& consequence)
{
    WarningKind kind = WarningKind::AccountTestFailed;
    switch (failure.kind) {
        case BindFailureKind::RefusedCredentials: kind = WarningKind::RefusedAccount; break;
        case BindFailureKind::Unreachable: kind = WarningKind::DirectoryUnreachable; break;
        case BindFailureKind::TlsRefused: kind = WarningKind::TlsRefused; break;
        case BindFailureKind::CertificateUntrusted: kind = WarningKind::CertificateNotTrusted; break;
        case BindFailureKind::CertificateNameMismatch: kind = WarningKind::CertificateNameMismatch; break;
        case BindFailureKind::TlsUnexamined: kind = WarningKind::TlsUnexamined; break;
        case BindFailureKind::TlsStartTimedOut: kind = WarningKind::TlsStartTimedOut; break;
        case BindFailureKind::None:
        case BindFailureKind::Other: break;
    }
    WarnOnce(F, kind,
             QStringLiteral("domain %1: the account test of the stored directory account failed: %2; %3")
                 .arg(Quoted(F), DescribeBindFailure(failure), consequence));
}

void CTollwickDlg::RollAlertDayIfNeeded(const QDateTime& now)
{
    std::lock_guard guard(m_lock);
    if (GetCalendarDayDifference(m_dtAlertDay, now) < 1) return;
    m_lstAlertRuns.clear();
    m_dtAlertDay = now;
    QString error;
    if (!WriteRunLog(m_strAlertLogPath, FormatLogDate(now.date()), {}, &error)) Warn(error);
}

bool CTollwickDlg::IsAlertDue(const QString& F, qint64 alertMinutes, qint64 nowMinutes)
{
    std::lock_guard guard(m_lock);
    if (m_lstAlertRuns.isEmpty()) return true;
    const QString nowText = FormatRunTime(QTime(int(nowMinutes / 60) % 24, int(nowMinutes % 60)));
    for (qsizetype i = 0; i < m_lstAlertRuns.size();) {
        const AlertRunRow& row = m_lstAlertRuns[i];
        if (row.domain != F) {
            ++i;
            continue;
        }
        if (nowMinutes > alertMinutes) return false;
        if (row.runTime == nowText) return false;
        // A row read back from today's log carries no run time: the alert has
        // run today already (a restart within the alert minute must not send
        // every reminder twice).
        if (row.runTime.isEmpty()) return false;
        m_lstAlertRuns.removeAt(i);
    }
    return true;
}

void CTollwickDlg::OnTimer2()
{
    m_timers.KillTimer(kTimerSchedule);
    if (StopRequested()) return;
    {
        std::lock_guard guard(m_lock);
        RollScheduleDayLocked(m_clock.Now());
    }
    StartWorkerUnlessRunning();
    m_timers.StartTimer(kTimerVisit, m_periods.afterScheduleMs);
}

void CTollwickDlg::RollScheduleDayLocked(const QDateTime& now)
{
    if (GetCalendarDayDifference(m_dtScheduleDay, now) < 1) return;
    m_lstScheduleRuns.clear();
    m_dtScheduleDay = now;
    QString error;
    if (!WriteRunLog(m_strScheduleLogPath, FormatLogDate(now.date()), {}, &error)) Warn(error);
}

void CTollwickDlg::StartWorkerUnlessRunning()
{
    if (!m_reportRun) return;
    bool idle = false;
    if (!m_bScheduleRunning.compare_exchange_strong(idle, true)) return;  // one is still running
    if (m_pScheduleThread.joinable()) m_pScheduleThread.join();           // the last one has ended
    m_pScheduleThread = std::thread([this] { ScheduleWorkerProc(); });
}

void CTollwickDlg::ScheduleWorkerProc()
{
    try {
        m_reportRun->RunScheduledReports(*this);
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        Trace(QStringLiteral("scheduled report run failed: %1").arg(what));
        // Without -v the journal would not show why no report goes out.
        WarnOnce(QString(), WarningKind::ReportRunFailed,
                 QStringLiteral("the scheduled report run broke off (%1); the entries it did not record run again "
                                "at the next run")
                     .arg(what));
    }
    std::lock_guard guard(m_lock);
    m_bScheduleRunning = false;
    m_workerEnded.notify_all();
}

bool CTollwickDlg::IsScheduleDue(const ScheduleRunRow& row, const QDateTime& now, QDate* decidedDay)
{
    std::lock_guard guard(m_lock);
    RollScheduleDayLocked(now);
    if (decidedDay) *decidedDay = m_dtScheduleDay.date();
    return !m_lstScheduleRuns.contains(row);
}

QStringList CTollwickDlg::ScheduleLogLinesLocked() const
{
    QStringList lines;
    for (auto it = m_lstScheduleRuns.crbegin(); it != m_lstScheduleRuns.crend(); ++it)
        lines << FormatScheduleLogLine(*it);
    return lines;
}

bool CTollwickDlg::RecordScheduleRun(const QDate& decidedDay, const ScheduleRunRow& row)
{
    std::lock_guard guard(m_lock);
    if (m_dtScheduleDay.date() != decidedDay) {
        Trace(QStringLiteral("schedule %1 of %2 ran for %3, a day now over; not recorded for the new day")
                  .arg(Quoted(row.scheduleName), Quoted(row.domain), FormatLogDate(decidedDay)));
        return false;
    }
    const QStringList known = ScheduleLogLinesLocked();
    m_lstScheduleRuns.prepend(row);
    QString error;
    if (!AddRunLogLine(m_strScheduleLogPath, FormatLogDate(decidedDay), FormatScheduleLogLine(row), false, known,
                       &error))
        Warn(QStringLiteral("the schedule log could not be written: ") + error);
    return true;
}

bool CTollwickDlg::Shutdown(std::chrono::milliseconds bound)
{
    m_bStopRequested = true;
    m_timers.KillTimer(kTimerVisit);
    m_timers.KillTimer(kTimerSchedule);
    {
        std::unique_lock guard(m_lock);
        if (!m_workerEnded.wait_for(guard, bound, [this] { return !m_bScheduleRunning.load(); })) return false;
    }
    if (m_pScheduleThread.joinable()) m_pScheduleThread.join();
    return true;
}

QList<AlertRunRow> CTollwickDlg::AlertRuns() const
{
    std::lock_guard guard(m_lock);
    return m_lstAlertRuns;
}

QList<ScheduleRunRow> CTollwickDlg::ScheduleRuns() const
{
    std::lock_guard guard(m_lock);
    return m_lstScheduleRuns;
}

QDateTime CTollwickDlg::AlertDay() const
{
    std::lock_guard guard(m_lock);
    return m_dtAlertDay;
}

QDateTime CTollwickDlg::ScheduleDay() const
{
    std::lock_guard guard(m_lock);
    return m_dtScheduleDay;
}

}  // namespace ok::tollwick
