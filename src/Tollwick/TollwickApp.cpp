#include "Tollwick/TollwickApp.h"

#include "Tollwick/DailyAlertRun.h"
#include "Tollwick/ScheduledReports.h"
#include "Tollwick/TollwickDlg.h"
#include "platform/BrokenPipe.h"
#include "platform/LargeBlocks.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/PrintableText.h"
#include "platform/ServiceControl.h"
#include "platform/SingleInstanceLock.h"
#include "platform/StopRequest.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ok::tollwick {
namespace {

// A stop (SIGTERM, SIGINT) ends the process within this bound, whatever it
// was waiting for: below systemd's stop timeout and the 10 s an administrator
// may expect.
constexpr std::chrono::milliseconds kStopBound(9000);
// How much of it shutdown gives a scheduled-report run to reach its end.
constexpr std::chrono::milliseconds kWorkerStopBound(7000);

int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the stop watcher does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &byte, 1);
}

const char kUsage[] =
    "Usage: Tollwick [-v | --verbose]\n"
    "The Ostrik Kestrana scheduler: sends the password reminders and the scheduled reports of every domain\n"
    "the console has set up. It runs until SIGTERM or SIGINT and is usually started as the service\n"
    "OstrikKZTRService by the console.\n"
    "  -v, --verbose  one line on standard error for each domain visit and run\n"
    "  -h, --help     this text\n"
    "  --version      the version\n"
    "Its data folder is OSTRIK_DATA_DIR, else the folder of the program.\n";

// Every trace and warning line ends here; names from the directory and the
// settings in it are escaped so they stay on their line.
void WriteLine(const QString& line)
{
    std::fprintf(stderr, "Tollwick: %s\n", EscapeControlCharacters(line).toLocal8Bit().constData());
    std::fflush(stderr);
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

// Turns the stop signal into the stop on a thread of its own, at once, also
// while the timer thread is inside a directory query or a mail transaction:
// the program's sockets and mail-program children are cut (their callers see
// failures, so nothing in flight is recorded as done), then ON_STOP hands the
// rest to the event loop. Should the process not have ended within the stop
// bound after all, it ends here.
class StopWatcher {
public:
    explicit StopWatcher(std::function<void()> onStop) : m_onStop(std::move(onStop)), m_thread([this] { Watch(); }) {}
    ~StopWatcher()
    {
        {
            std::lock_guard guard(m_lock);
            m_finished = true;
        }
        m_ended.notify_all();
        const char byte = 0;  // wakes a watcher still waiting for a signal
        [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &byte, 1);
        m_thread.join();
    }
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

private:
    void Watch()
    {
        for (;;) {
            char byte = 0;
            const ssize_t n = ::read(g_signalPipe[1], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || byte == 0) return;
            break;
        }
        ok::RequestStop();
        m_onStop();
        std::unique_lock guard(m_lock);
        if (m_ended.wait_for(guard, kStopBound, [this] { return m_finished; })) return;
        WriteLine(QStringLiteral("did not end within %1 s of the stop; exiting without waiting")
                      .arg(kStopBound.count() / 1000.0));
        std::_Exit(0);
    }

    std::function<void()> m_onStop;
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_finished = false;
    std::thread m_thread;
};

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

    ok::IgnoreBrokenPipe();
    ok::ReturnLargeBlocksToTheSystem();
    const QString dataRoot = ok::DataRoot();
    // One scheduler per data root. The lock is taken before anything is
    // created, so a second instance ends here having touched nothing.
    ok::SingleInstanceLock instance;
    // The data root holds stored passwords and mail: owner-only.
    if (!QDir(dataRoot).exists()) MakeOwnerOnlyFolder(dataRoot);
    if (!instance.Acquire(JoinPath(dataRoot, QLatin1String(kSchedulerLockFileName)))) return 0;

    QCoreApplication app(argc, argv);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        WriteLine(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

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
    dlg->OnInitDialog();

    bool workerJoined = true;
    {
        StopWatcher watcher([&] {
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
        if (!workerJoined) {
            // The report run did not end in time: leave without freeing what it uses.
            WriteLine(QStringLiteral("a scheduled report run did not end in time; exiting without waiting"));
            std::_Exit(0);
        }
        dlgPtr = nullptr;
        dlg.reset();
    }
    if (verbose) WriteLine(QStringLiteral("stopped"));
    return 0;
}

}  // namespace ok::tollwick
