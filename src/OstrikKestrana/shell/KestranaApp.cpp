#include "OstrikKestrana/shell/KestranaApp.h"

#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/shell/DesktopSeams.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/ServiceControl.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstring>
#include <memory>

namespace ok::console {
namespace {

void Say(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString StateText(int state) {
    switch (state) {
    case kServiceRunning: return QStringLiteral("running");
    case kServiceStopped: return QStringLiteral("stopped");
    case kServiceStartPending: return QStringLiteral("starting");
    case kServiceStopPending: return QStringLiteral("stopping");
    case kServiceCannotOpen: return QStringLiteral("not installed");
    default: return QStringLiteral("unknown");
    }
}

void MapMissingFonts() {
    for (const char* face : {"Verdana", "Arial", "MS Shell Dlg"}) {
        QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans"));
    }
}

}  // namespace

QString ConsoleLockFileName() { return QStringLiteral("OstrikKestrana.lock"); }

QString AnotherInstanceText() { return QStringLiteral("Another instance of Ostrik Kestrana is already running."); }

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int RunSchedulerServiceCheck() {
    const QString dataRoot = DataRoot();
    MakeOwnerOnlyFolder(dataRoot);
    auto control = CreateServiceControl(ProgramFolder(), dataRoot);
    const int state = control->EnsureSchedulerService(QString::fromLatin1(kSchedulerServiceName));
    Say(QStringLiteral("The scheduler service %1 is %2 (data in %3).")
            .arg(QString::fromLatin1(kSchedulerServiceName), StateText(state), dataRoot));
    if (state != kServiceRunning) Say(QStringLiteral("See %1 for what went wrong.").arg(control->ErrorLogPath()));
    return state == kServiceRunning ? 0 : 1;
}

int RunKestrana(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scheduler-service") == 0) return RunSchedulerServiceCheck();
    }
    if (!HasDisplay()) {
        Say(QStringLiteral("The Ostrik Kestrana console needs a desktop session (or ssh -X): no display was found.\n"
                           "Checking the scheduler service instead."));
        return RunSchedulerServiceCheck();
    }

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrana"));

    std::unique_ptr<MessageSink> messages;
    if (qEnvironmentVariable("OK_MESSAGE_SINK") == QLatin1String("stderr")) {
        messages = std::make_unique<StderrMessageSink>();
    } else {
        messages = std::make_unique<QMessageBoxSink>();
    }

    const QString dataRoot = DataRoot();
    MakeOwnerOnlyFolder(dataRoot);
    SingleInstanceLock instance;
    if (!instance.Acquire(JoinPath(dataRoot, ConsoleLockFileName()))) {
        messages->Plain(nullptr, AnotherInstanceText());
        return 0;
    }
    MapMissingFonts();

    ExecDialogRunner dialogs;
    DesktopShellOpener shell;
    const QString programFolder = ProgramFolder();
    HelpWindowViewer help(programFolder, *messages);
    SystemClock clock;
    std::unique_ptr<ServiceControl> serviceControl;
    if (qEnvironmentVariable("OK_SERVICE_BACKEND") != QLatin1String("none")) {
        serviceControl = CreateServiceControl(programFolder, dataRoot);
    }

    ConsoleServices services;
    services.messages = messages.get();
    services.dialogs = &dialogs;
    services.shell = &shell;
    services.help = &help;
    services.clock = &clock;
    services.serviceControl = serviceControl.get();
    services.programFolder = programFolder;
    services.dataRoot = dataRoot;

    CMainFrame frame(services);
    // The program ends with the frame, also while a help window is open.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&frame, &CMainFrame::frameClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    frame.ShowAtStart();
    return app.exec();
}

}  // namespace ok::console
