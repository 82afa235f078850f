#pragma once

// The console program around CMainFrame: one instance per data root, the
// settings names, the seams of the running program, the first show.

#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/ConsoleServices.h"
#include "platform/Clock.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <memory>

namespace ok {
class ServiceControl;
}

namespace ok::console {

class CMainFrame;

// Maps the faces the pages ask for (Verdana, Arial, MS Shell Dlg) onto DejaVu
// Sans, which the machine has; done once at the start, before any window.
void MapMissingFonts();

// The lock file in the data root that keeps a second console out.
QString ConsoleLockFileName();  // "OstrikKestrana.lock"
QString AnotherInstanceText();

// What the start does after trying the lock file at PATH: a lock held by
// another instance, or one that access is denied to, ends the start with
// "Another instance..."; any other failure (ERROR: its errno) is said with
// the path and the start goes on.
struct LockStartDecision {
    bool goOn = true;
    MessageKind kind = MessageKind::Plain;
    QString text;  // empty: nothing is said
};
LockStartDecision DecideStartOnLock(LockOutcome outcome, const QString& path, int error);

// True when a window can be shown: a display or a Qt platform chosen, in the
// environment or by "-display" or "-platform" among ARGS.
bool HasDisplay(const QStringList& args = {});

// Installs the scheduler service when it is missing and starts it when it is
// stopped, as the console does at every start; prints the outcome. 0 when the
// service runs afterwards.
int RunSchedulerServiceCheck();

// The application object: owns the seams of the running program, the
// single-instance lock and the main frame.
class COstrikKestranaApp {
public:
    COstrikKestranaApp(int& argc, char** argv);
    ~COstrikKestranaApp();
    COstrikKestranaApp(const COstrikKestranaApp&) = delete;
    COstrikKestranaApp& operator=(const COstrikKestranaApp&) = delete;

    // The start-up: one instance per data root (a second one says so and
    // ends), the settings names, the seams, the main frame shown. False ends
    // the program without a window.
    bool InitInstance();
    // The event loop, until the frame closes.
    int Run();

private:
    QApplication m_app;
    std::unique_ptr<MessageSink> m_messages;
    std::unique_ptr<DialogRunner> m_dialogs;
    std::unique_ptr<ShellOpener> m_shell;
    std::unique_ptr<HelpViewer> m_help;
    SystemClock m_clock;
    ActiveDomain m_activeDomain;
    std::unique_ptr<ServiceControl> m_serviceControl;
    SingleInstanceLock m_instance;
    ConsoleServices m_services;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

// The console program. Options: --scheduler-service runs only the service
// check; --help and --version answer, and an unknown option is refused (exit
// status 2), before anything else happens; Qt's own options go to Qt.
// Without a display it says so and runs the service check. The
// environment variable OK_MESSAGE_SINK=stderr writes message boxes to
// standard error (answering No to questions); OK_SERVICE_BACKEND=none skips
// the service check.
int RunKestrana(int argc, char** argv);

}  // namespace ok::console
