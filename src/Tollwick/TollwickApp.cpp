#include "Tollwick/TollwickApp.h"

#include "Tollwick/DailyAlertRun.h"
#include "Tollwick/ScheduledReports.h"
#include "Tollwick/TollwickDlg.h"
#include "platform/BrokenPipe.h"
#include "platform/Folders.h"
#include "platform/PrintableText.h"
#include "platform/SingleInstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace ok::tollwick {
namespace {

// How long shutdown waits for a scheduled-report run to reach its end.
constexpr std::chrono::seconds kWorkerStopBound(20);

int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[0], &byte, 1);
}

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

}  // namespace

QString SchedulerLockFileName() { return QStringLiteral("Tollwick.lock"); }

int RunTollwick(int argc, char** argv)
{
    ok::IgnoreBrokenPipe();
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-v" || arg == "--verbose") verbose = true;
    }

    const QString dataRoot = ok::DataRoot();
    // One scheduler per data root. The lock is taken before anything is
    // created, so a second instance ends here having touched nothing.
    ok::SingleInstanceLock instance;
    // The data root holds stored passwords and mail: owner-only.
    if (!QDir(dataRoot).exists()) MakeOwnerOnlyFolder(dataRoot);
    if (!instance.Acquire(JoinPath(dataRoot, SchedulerLockFileName()))) return 0;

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
    DirectoryAccountTester accounts;
    // The dialog is created after the timers, so it is destroyed first.
    CTollwickDlg* dlgPtr = nullptr;
    QtTimerSeam timers([&dlgPtr](int id) {
        if (dlgPtr) dlgPtr->OnTimer(id);
    });

    TollwickServices services;
    services.clock = &clock;
    services.timers = &timers;
    services.accounts = &accounts;
    services.periods = PeriodsFromEnvironment();
    services.dataRoot = dataRoot;
    services.programFolder = ok::ProgramFolder();
    if (verbose) services.trace = WriteLine;
    services.warn = WriteLine;
    LdapAlertDirectory alertDirectory(&clock);
    DispatcherAlertMailer alertMailer(dataRoot);
    DailyAlertRun alertRun(clock, alertDirectory, alertMailer);
    services.alertRun = &alertRun;
    LdapReportDirectory reportDirectory(clock);
    DispatcherReportMailer reportMailer;
    CScheduledReports reportRun({&clock, &accounts, &reportDirectory, &reportMailer, {}, services.trace});
    services.reportRun = &reportRun;
    auto dlg = std::make_unique<CTollwickDlg>(services);
    dlgPtr = dlg.get();
    if (verbose) WriteLine(QStringLiteral("started on %1").arg(QDir::toNativeSeparators(dataRoot)));
    dlg->OnInitDialog();

    bool workerJoined = true;
    QSocketNotifier stopNotifier(g_signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[1], &byte, 1);
        stopNotifier.setEnabled(false);
        workerJoined = dlg->Shutdown(kWorkerStopBound);
        app.quit();
    });

    app.exec();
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
