#pragma once

// The console program around CMainFrame: one instance per data root, the
// settings names, the seams of the running program, the first show.

#include <QString>

namespace ok::console {

// The lock file in the data root that keeps a second console out.
QString ConsoleLockFileName();  // "OstrikKestrana.lock"
QString AnotherInstanceText();

// True when a window can be shown (a display, or a Qt platform chosen).
bool HasDisplay();

// Installs the scheduler service when it is missing and starts it when it is
// stopped, as the console does at every start; prints the outcome. 0 when the
// service runs afterwards.
int RunSchedulerServiceCheck();

// The console program. Options: --scheduler-service runs only the service
// check. Without a display it says so and runs the service check. The
// environment variable OK_MESSAGE_SINK=stderr writes message boxes to
// standard error (answering No to questions); OK_SERVICE_BACKEND=none skips
// the service check.
int RunKestrana(int argc, char** argv);

}  // namespace ok::console
