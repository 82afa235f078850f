#include "Tollwick/TollwickApp.h"

#include "Tollwick/DailyAlertRun.h"
#include "Tollwick/ScheduledReports.h"
#include "Tollwick/TollwickDlg.h"
#include "platform/BrokenPipe.h"
#include "platform/LargeBlocks.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/JournalStream.h"
#include "platform/PrintableText.h"
#include "platform/SafeFiles.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceEnvironment.h"
#include "platform/SingleInstanceLock.h"
#include "platform/StopRequest.h"
#include "platform/StopSignal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace ok::tollwick {
namespace {

// A stop (SIGTERM, SIGINT) ends the process within this bound, whatever it
// was waiting for: below systemd's stop timeout and the 10 s an administrator
// may expect.
constexpr std::chrono::milliseconds kStopBound(9000);
// How much of it shutdown gives a scheduled-report run to reach its end.
constexpr std::chrono::milliseconds kWorkerStopBound(7000);

const char kUsage[] =
    "Usage: Tollwick [-v | --verbose]\n"
    "The Ostrik Kestrana scheduler: sends the password reminders and the scheduled reports of every domain\n"
    "the console has set up. It runs until SIGTERM or SIGINT and is usually started as the service\n"
    "OstrikKZTRService by the console.\n"
    "  -v, --verbose  one line on standard error for each domain visit and run\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "Its data folder is OSTRIK_DATA_DIR, else the folder of the program.\n";

// Whether each line begins with the local date and time. The journal stamps
// its lines itself; where they go anywhere else (the background process's
// Tollwick.out above all, but also a terminal or a pipe) nothing does, and an
// old alarm must not read as today's. Settled before any other thread starts.
bool g_stampLines = true;

// Names from the directory and the settings in LINE are escaped so they stay
// on their line.
QByteArray OutputLine(const QString& line)
{
    QByteArray text;
    if (g_stampLines) text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toLatin1();
    return text + "Tollwick: " + EscapeControlCharacters(line).toLocal8Bit() + '\n';
}

// Every trace and warning line ends here.
void WriteLine(const QString& line)
{
    const QByteArray text = OutputLine(line);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

// The last word of a stop that ran out of time: written only when standard
// error takes it at once, past the stdio lock, which a thread stuck in a write
// to a full pipe or a hung journal may hold.
void WriteLineWithoutWaiting(const QString& line)
{
    const QByteArray text = OutputLine(line);
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return;
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
}

TimerPeriods PeriodsFromEnvironment()
{
    TimerPeriods periods;
    const QByteArray text = qgetenv("OK_TOLLWICK_PERIODS_MS");
    if (text.isEmpty()) return periods;
    // Three periods, and optionally the first pause before an alert whose
    // every mail failed is tried again.
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 3 && parts.size() != 4) return periods;
    int values[4] = {0, 0, 0, periods.retryBaseMs};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || values[i] < 1) return periods;
    }
    return {values[0], values[1], values[2], values[3]};
}

// The stop, caught before any start-up work so that it ends the scheduler
// within its bound at any moment. On a thread of its own, also while the
// timer thread is inside a directory query or a mail transaction: the
// process-wide stop cuts the program's sockets and mail-program children
// (their callers see failures, so nothing in flight is recorded as done),
// then the running scheduler's shutdown is handed to the event loop. Should
// the process not have ended within the bound after all (start-up stuck in a
// read or a write), it ends here.
class StopWatcher {
public:
    StopWatcher() : m_signal([this] { OnStop(); }) {}
    ~StopWatcher()
    {
        {
            std::lock_guard guard(m_lock);
            m_finished = true;
            m_shutdown = nullptr;
        }
        m_ended.notify_all();
    }
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

    bool IsActive() const { return m_signal.IsActive(); }
    // What a stop does besides the process-wide stop, from now on (nothing
    // when empty); called at once when the stop has come already. It runs
    // under the watcher's lock: once this returns, no earlier one still runs.
    void SetShutdown(std::function<void()> shutdown)
    {
        std::lock_guard guard(m_lock);
        m_shutdown = std::move(shutdown);
        if (m_stopped && m_shutdown) m_shutdown();
    }

private:
    void OnStop()
    {
        ok::RequestStop();
        std::unique_lock guard(m_lock);
        m_stopped = true;
        if (m_shutdown) m_shutdown();
        if (m_ended.wait_for(guard, kStopBound, [this] { return m_finished; })) return;
        WriteLineWithoutWaiting(QStringLiteral("did not end within %1 s of the stop; exiting without waiting")
                                    .arg(kStopBound.count() / 1000.0));
        std::_Exit(0);
    }

    std::mutex m_lock;
    std::condition_variable m_ended;
    std::function<void()> m_shutdown;
    bool m_stopped = false;
    bool m_finished = false;
    ok::StopSignal m_signal;  // last: its thread uses the members above
};

// One scheduler per data root. The lock is taken before anything is created
// (but a missing data root), so a second instance ends having touched
// nothing. Only a lock that another instance holds ends the scheduler quietly
// (status 0); any other failure is said in one line and ends it with status
// 1, so the service shows as failed. Nothing when the lock is taken.
std::optional<int> TakeInstanceLock(ok::SingleInstanceLock& instance, const QString& dataRoot)
{
    const QString path = JoinPath(dataRoot, QLatin1String(kSchedulerLockFileName));
    QString why;
    // The data root holds stored passwords and mail: owner-only.
    if (!MakeOwnerOnlyFolder(dataRoot, &why)) {
        WriteLine(QStringLiteral("cannot take the lock %1: the folder %2 cannot be made (%3)")
                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(dataRoot), why));
        return 1;
    }
    int error = 0;
    const LockOutcome outcome = instance.TryAcquire(path, &error);
    switch (outcome) {
        case LockOutcome::Acquired: return std::nullopt;
        case LockOutcome::Held: return 0;
        case LockOutcome::AccessDenied:
        case LockOutcome::NotRegular:
        case LockOutcome::Failed: break;
    }
    WriteLine(QStringLiteral("cannot take the lock %1: %2")
                  .arg(QDir::toNativeSeparators(path), LockFailureCause(outcome, error)));
    return 1;
}

// A certificate rule handed on to the service that lets libldap go on with a
// certificate it could not verify is said at every start, so it does not
// stay unnoticed after the test that needed it.
void WarnOfWeakCertificateRule()
{
    const QString line = WeakCertificateRuleWarning(
        qEnvironmentVariable("LDAPTLS_REQCERT"),
        QStringLiteral("set it to \"demand\" or take it out of the scheduler service's environment (README, "
                       "\"The scheduler service\")"));
    if (!line.isEmpty()) WriteLine(line);
}

}  // namespace

int RunTollwick(int argc, char** argv)
{
    // Asked for its usage or version, or given what it does not know, it
    // answers and ends before anything is created or started.
    const CommandLineCheck check = CheckCommandLine(ArgumentList(argc, argv).mid(1), {{"-v"}, {"--verbose"}});
    if (const std::optional<int> status =
            AnswerCommandLine(check, QStringLiteral("Tollwick"), QString::fromLatin1(kUsage)))
        return *status;
    const bool verbose = argc > 1;  // -v and --verbose are all the check lets through

    g_stampLines = !IsJournalStream(STDERR_FILENO, qgetenv("JOURNAL_STREAM"));
    ok::IgnoreBrokenPipe();
    StopWatcher watcher;
    if (!watcher.IsActive()) {
        WriteLine(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    ok::ReturnLargeBlocksToTheSystem();
    const QString dataRoot = ok::DataRoot();
    ok::SingleInstanceLock instance;
    if (const std::optional<int> status = TakeInstanceLock(instance, dataRoot)) return *status;
    WarnOfWeakCertificateRule();
    if (ok::StopRequested()) return 0;

    QCoreApplication app(argc, argv);

    ok::SystemClock clock;
    LdapSchedulerDirectory directory(&clock);
    DispatchingMailSender mailer;
    // The dialog is created after the timers, so it is destroyed first.
    CTollwickDlg* dlgPtr = nullptr;
    QtTimerSeam timers([&dlgPtr](int id) {
        if (dlgPtr) dlgPtr->OnTimer(id);
    });

    TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.directory = &directory;
    services.periods = PeriodsFromEnvironment();
    services.dataRoot = dataRoot;
    services.programFolder = ok::ProgramFolder();
    if (verbose) services.trace = WriteLine;
    services.warn = WriteLine;
    DailyAlertRun alertRun(clock, directory, mailer);
    services.alertRun = &alertRun;
    CScheduledReports reportRun({&clock, &directory, &mailer, {}, services.trace});
    services.reportRun = &reportRun;
    auto dlg = std::make_unique<CTollwickDlg>(services);
    dlgPtr = dlg.get();
    if (verbose) WriteLine(QStringLiteral("started on %1").arg(QDir::toNativeSeparators(dataRoot)));
    if (ok::StopRequested()) return 0;
    dlg->OnInitDialog();

    bool workerJoined = true;
    watcher.SetShutdown([&] {
        dlg->RequestStop();
        QMetaObject::invokeMethod(
            &app,
            [&] {
                workerJoined = dlg->Shutdown(kWorkerStopBound);
                app.quit();
            },
            Qt::QueuedConnection);
    });
    app.exec();
    watcher.SetShutdown(nullptr);
    if (!workerJoined) {
        // The report run did not end in time: leave without freeing what it uses.
        WriteLine(QStringLiteral("a scheduled report run did not end in time; exiting without waiting"));
        std::_Exit(0);
    }
    dlgPtr = nullptr;
    dlg.reset();
    if (verbose) WriteLine(QStringLiteral("stopped"));
    return 0;
}

}  // namespace ok::tollwick
