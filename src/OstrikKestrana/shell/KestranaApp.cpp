/*
 * Takes the console from its command line to its event loop. RunKestrana answers usage, version
 * and unknown options first, then either does only the scheduler service check or builds the
 * application object, whose InitInstance takes the instance lock, fills the shared services and
 * shows the frame. The order matters: the data folder is not prepared until the command line is
 * accepted, QApplication is built only once a display seems to be there, and the frame comes after
 * the services because it keeps a reference to them.
 */
#include "OstrikKestrana/shell/KestranaApp.h"

#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/core/DesktopSeams.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "platform/BrokenPipe.h"
#include "platform/Clock.h"
#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/ServiceControl.h"
#include "platform/ServiceEnvironment.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ok::console {
namespace {

// Writes to stderr in the locale's encoding. It needs no QApplication, so it also serves the paths
// that end before one exists.
void Say(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString StateText(int state)
{
    switch (state) {
        case kServiceRunning: return QStringLiteral("running");
        case kServiceStopped: return QStringLiteral("stopped");
        case kServiceStartPending: return QStringLiteral("starting");
        case kServiceStopPending: return QStringLiteral("stopping");
        case kServiceCannotOpen: return QStringLiteral("not installed");
        default: return QStringLiteral("unknown");
    }
}

const char kUsage[] =
    "Usage: OstrikKestrana [--scheduler-service] [Qt options such as -platform NAME]\n"
    "The Ostrik Kestrana console. At every start it installs the scheduler service OstrikKZTRService when\n"
    "it is missing and starts it when it is stopped. Without a display it says so and does only that.\n"
    "  --scheduler-service  only install and start the scheduler service, and print its state\n"
    "  -h, --help           this text\n"
    "  --version            the version\n"
    "Qt's own options (-platform, -style, -display, -reverse ...) are passed to Qt.\n"
    "Its data folder is OSTRIK_DATA_DIR, else the folder of the program.\n";

// The options the console knows: its own and those Qt reads from the command line.
const std::vector<KnownOption>& ConsoleOptions()
{
    // The first flag is set for options that take a value, such as -platform NAME, and clear for
    // plain switches such as -reverse. The second is set for the options that are Qt's own.
    static const std::vector<KnownOption> options = {
        {"--scheduler-service"},        {"-platform", true, true},      {"-platformpluginpath", true, true},
        {"-platformtheme", true, true}, {"-plugin", true, true},        {"-qwindowgeometry", true, true},
        {"-qwindowicon", true, true},   {"-qwindowtitle", true, true},  {"-session", true, true},
        {"-display", true, true},       {"-geometry", true, true},      {"-title", true, true},
        {"-icon", true, true},          {"-name", true, true},          {"-style", true, true},
        {"-stylesheet", true, true},    {"-qmljsdebugger", true, true}, {"-reverse", false, true},
        {"-widgetcount", false, true},  {"-nograb", false, true},       {"-dograb", false, true},
        {"-sync", false, true},
    };
    return options;
}

}  // namespace

// Qt uses a substitution only when the named face is not installed, so a machine that has Verdana
// keeps it. InitInstance calls this before the frame and its widgets are built.
void MapMissingFonts()
{
    for (const char* face : {"Verdana", "Arial", "MS Shell Dlg"}) {
        QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans"));
    }
}

QString ConsoleLockFileName() { return QStringLiteral("OstrikKestrana.lock"); }

QString AnotherInstanceText() { return QStringLiteral("Another instance of Ostrik Kestrana is already running."); }

// Turns the result of the lock attempt into go on or stop, plus a message. Acquired returns the
// default decision, which has to mean go on with an empty text, as InitInstance shows a message
// only when there is one. AccessDenied counts as another instance and stops the start; the last
// two outcomes only warn.
LockStartDecision DecideStartOnLock(LockOutcome outcome, const QString& path, int error)
{
    switch (outcome) {
        case LockOutcome::Acquired: return {};
        case LockOutcome::Held:
        case LockOutcome::AccessDenied: return {false, MessageKind::Plain, AnotherInstanceText()};
        case LockOutcome::NotRegular:
        case LockOutcome::Failed: break;
    }
    // Both values go into one arg call, which replaces them in a single pass, so a "%2" inside the
    // path is left as it is.
    return {true, MessageKind::Exclamation,
            QStringLiteral("The lock file %1 could not be used (%2), so a second console on the same data folder is "
                           "not kept out. The console starts anyway.")
                .arg(path, LockFailureCause(outcome, error))};
}

// Judges only by the arguments and the environment and opens no connection, so true means a
// display was named, not that it answers. An empty variable counts as unset.
bool HasDisplay(const QStringList& args)
{
    for (QString arg : args) {
        // Qt's forms: one dash or two, the value apart or after "=".
        if (arg.startsWith(QLatin1String("--"))) arg.remove(0, 1);
        // Example: "--platform=offscreen" has lost one dash above, and the part before "=" leaves
        // "-platform", which matches.
        arg = arg.section(QLatin1Char('='), 0, 0);
        if (arg == QLatin1String("-platform") || arg == QLatin1String("-display")) return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Runs without a QApplication and returns the exit status: 0 only for a running service. One that
// is still starting is reported as "starting" and gives 1.
int RunSchedulerServiceCheck()
{
    const QString dataRoot = DataRoot();
    MakeOwnerOnlyFolder(dataRoot);
    auto control = CreateServiceControl(ProgramFolder(), dataRoot);
    QString why;
    const int state = control->EnsureSchedulerService(QString::fromLatin1(kSchedulerServiceName), &why);
    Say(QStringLiteral("The scheduler service %1 is %2 (data in %3).")
            .arg(QString::fromLatin1(kSchedulerServiceName), StateText(state), dataRoot));
    // The log is named only when this check wrote to it; otherwise the reason is said here.
    if (state != kServiceRunning && control->ErrorLogWritten()) {
        Say(QStringLiteral("See %1 for what went wrong.").arg(control->ErrorLogPath()));
    } else if (state != kServiceRunning && !why.isEmpty()) {
        Say(QStringLiteral("What went wrong: %1").arg(why));
    }
    return state == kServiceRunning ? 0 : 1;
}

// QApplication keeps the reference to argc, so it is passed on by reference and must outlive this
// object; RunKestrana's own parameter does.
COstrikKestranaApp::COstrikKestranaApp(int& argc, char** argv) : m_app(argc, argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrana"));
    // Only the exact value "stderr" selects the text sink; otherwise messages are boxes. The sink
    // is made here, ahead of the other services, because InitInstance may need it for the lock
    // message.
    if (qEnvironmentVariable("OK_MESSAGE_SINK") == QLatin1String("stderr")) {
        m_messages = std::make_unique<StderrMessageSink>();
    } else {
        m_messages = std::make_unique<QMessageBoxSink>();
    }
}

COstrikKestranaApp::~COstrikKestranaApp() = default;

// Returns false only when the lock decision says stop; the services are then still unfilled and
// there is no frame, so Run must not follow.
bool COstrikKestranaApp::InitInstance()
{
    const QString dataRoot = DataRoot();
    MakeOwnerOnlyFolder(dataRoot);
    const QString lockPath = JoinPath(dataRoot, ConsoleLockFileName());
    int lockError = 0;
    // Taken before the decision reads the error it sets.
    const LockOutcome lockOutcome = m_instance.TryAcquire(lockPath, &lockError);
    const LockStartDecision lock = DecideStartOnLock(lockOutcome, lockPath, lockError);
    // A text does not by itself mean stop: an unusable lock file gives a warning here and the
    // start continues.
    if (!lock.text.isEmpty()) m_messages->Show(nullptr, lock.kind, lock.text);
    if (!lock.goOn) return false;
    MapMissingFonts();

    const QString programFolder = ProgramFolder();
    m_dialogs = std::make_unique<ExecDialogRunner>();
    m_shell = std::make_unique<DesktopShellOpener>();
    m_help = std::make_unique<HelpWindowViewer>(programFolder, *m_messages);
    // With "none" no service control is created, and the pointer put into m_services below stays
    // null.
    if (qEnvironmentVariable("OK_SERVICE_BACKEND") != QLatin1String("none")) {
        m_serviceControl = CreateServiceControl(programFolder, dataRoot);
    }
    // These are plain pointers to objects this application owns, so they hold only while it lives.
    m_services.messages = m_messages.get();
    m_services.dialogs = m_dialogs.get();
    m_services.shell = m_shell.get();
    m_services.help = m_help.get();
    m_services.clock = &m_clock;
    m_services.activeDomain = &m_activeDomain;
    m_services.serviceControl = m_serviceControl.get();
    m_services.programFolder = programFolder;
    m_services.dataRoot = dataRoot;
    // The lambda reads m_services when it is called, not now, so it sees the complete set. It
    // captures this, so a copy of it must not be used after the application object is gone.
    m_services.editConnectionSettings = [this](QWidget* parent, const QString& domain, const QString& user,
                                               const QString& password) {
        EditConnectionSettings(m_services, parent, domain, user, password);
    };

    m_pMainWnd = std::make_unique<CMainFrame>(m_services);
    m_pMainWnd->setCentralWidget(new COstrikKestranaView(m_services, m_pMainWnd.get()));
    // The program ends with the frame, also while a help window is open.
    m_app.setQuitOnLastWindowClosed(false);
    // Queued, so the frame's handler that emits the signal returns before quit runs. A signal sent
    // before the event loop starts also waits for it, where a direct quit would have no effect.
    QObject::connect(m_pMainWnd.get(), &CMainFrame::frameClosed, &m_app, &QCoreApplication::quit, Qt::QueuedConnection);
    m_pMainWnd->ShowAtStart();
    return true;
}

int COstrikKestranaApp::Run() { return m_app.exec(); }

int RunKestrana(int argc, char** argv)
{
    // Asked for its usage or version, or given what it does not know, it
    // answers and ends before anything is installed, started or shown.
    const QStringList args = ArgumentList(argc, argv).mid(1);
    // A status means the command line has been answered and the program ends with it; no status
    // means carry on. The arguments were copied before QApplication exists, as it removes the
    // options it recognises from argv.
    if (const std::optional<int> status = AnswerCommandLine(
            CheckCommandLine(args, ConsoleOptions()), QStringLiteral("OstrikKestrana"), QString::fromLatin1(kUsage)))
        return *status;
    // A write to a directory or mail connection the peer dropped must be an
    // error the caller sees, not the end of the program.
    ok::IgnoreBrokenPipe();
    // The console checks the directory's certificates with the same library
    // and hands the rule on to the scheduler: a weakened one is said at start.
    const QString weakRule = WeakCertificateRuleWarning(
        qEnvironmentVariable("LDAPTLS_REQCERT"),
        QStringLiteral("set it to \"demand\" or unset it before starting the console, which hands it on to the "
                       "scheduler service (README, \"The scheduler service\")"));
    if (!weakRule.isEmpty()) Say(QStringLiteral("OstrikKestrana: ") + weakRule);
    if (args.contains(QLatin1String("--scheduler-service"))) return RunSchedulerServiceCheck();
    // Asked before QApplication is built, because its constructor ends the process when it cannot
    // load a platform or reach the display, and the service check would then not run.
    if (!HasDisplay(args)) {
        Say(
            QStringLiteral("The Ostrik Kestrana console needs a desktop session (or ssh -X): no display was found.\n"
                           "Checking the scheduler service instead."));
        return RunSchedulerServiceCheck();
    }
    COstrikKestranaApp app(argc, argv);
    // A start refused because of the lock ends with status 0, the user having been told by
    // message.
    if (!app.InitInstance()) return 0;
    return app.Run();
}

}  // namespace ok::console
