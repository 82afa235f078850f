#pragma once

// The scheduler program around CTollwickDlg: one instance per data root, the
// real timers and account test, runs in the foreground until SIGTERM/SIGINT.

#include <QString>

namespace ok::tollwick {

// Command line: -v / --verbose writes one line per domain visit to stderr.
// The environment variable OK_TOLLWICK_PERIODS_MS="start,afterVisit,afterSchedule"
// shortens the timer periods (for end-to-end tests only).
// Returns the process exit status: 0 also for a second instance, which ends
// at once and touches nothing; 1 when the instance lock cannot be taken for
// any other reason (said in one line on standard error).
int RunTollwick(int argc, char** argv);

}  // namespace ok::tollwick
