#pragma once
// The real scheduler program run on a test data root with short timer
// periods and its trace on standard error.

#include "platform/Folders.h"
#include "support/TestProcess.h"

#include <QString>

namespace ok::test {

inline QString TollwickProgramPath()
{
    const QString folder = qEnvironmentVariable("OK_PROGRAM_DIR");
    if (!folder.isEmpty()) return JoinPath(folder, QStringLiteral("Tollwick"));
    return QStringLiteral(OK_TOLLWICK_PROGRAM);
}

class TollwickProgram : public TestProcess {
public:
    // Without VERBOSE only what the service's journal gets: warnings and info lines.
    // An alert run whose every mail failed is tried again after 1 s, 2 s, 4 s ...
    TollwickProgram(const QString& dataRoot, const QString& dcCa, const QString& smtpCa, bool verbose = true)
        : TestProcess(TollwickProgramPath(), verbose ? QStringList{"-v"} : QStringList{},
                      {{"OSTRIK_DATA_DIR", dataRoot},
                       {"OSTRIK_SMTP_CA_FILE", smtpCa},
                       {"LDAPTLS_CACERT", dcCa},
                       {"OK_TOLLWICK_PERIODS_MS", "200,500,500,1000"}})
    {}
    bool IsRunning() const { return process.state() == QProcess::Running; }
    // Waits until the trace holds LINE at least COUNT times.
    bool WaitForTrace(const QString& line, int count, int timeoutMs)
    {
        return WaitForOutput([&](const QString& trace) { return trace.count(line) >= count; }, timeoutMs);
    }
    // SIGTERM; true when the program ended by itself with exit code 0.
    bool Stop() { return Terminate(); }
};

}  // namespace ok::test
