#pragma once
// Programs run by the tests as child processes, never waited for without a
// bound.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace ok::test {

// What a program run to its end left behind.
struct ProcessResult {
    bool finished = false;  // ended by itself, in time, without a crash
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString error;  // why it did not finish: did not start, timed out, crashed
    bool Succeeded() const { return finished && exitCode == 0; }
};

// Runs PROGRAM with ARGUMENTS, INPUT on its standard input, until it ends or
// TIMEOUT_MS pass (then it is killed).
ProcessResult RunProcess(const QString& program, const QStringList& arguments, int timeoutMs,
                         const QByteArray& input = {});

// A long-running program: the test starts it, watches its standard error and
// ends it; one still running at destruction is killed.
class TestProcess {
public:
    // ENVIRONMENT is added to this process's own.
    TestProcess(const QString& program, const QStringList& arguments, const QMap<QString, QString>& environment = {});
    virtual ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool Start(int timeoutMs = 10000);
    // Collects standard error into OUTPUT until DONE(output) holds; false when
    // TIMEOUT_MS pass or the program ends first.
    bool WaitForOutput(const std::function<bool(const QString&)>& done, int timeoutMs);
    // SIGTERM, then waits up to TIMEOUT_MS; true when the program ended by
    // itself with exit code 0.
    bool Terminate(int timeoutMs = 15000);

    QProcess process;
    QString output;  // standard error collected so far

private:
    void ReadOutput();
};

// Ends every scheduler started on DATA_ROOT: the one holding its lock and the
// one its pid file records, which may not hold the lock yet (a scheduler slow
// to start outlives a test that looks only at the lock, and makes the
// deleted data root again). Each goes with the processes of its group (it
// runs in a session of its own); SIGKILL after 10 s. A recorded pid is
// signalled only while it runs on DATA_ROOT. True when none is left.
bool EndSchedulersOn(const QString& dataRoot);

// Ends the schedulers on a data root when it goes out of scope: declared
// right after the data root's folder, it runs before the folder is deleted,
// also when an assertion ends the test early.
class SchedulersEndedAtExit {
public:
    explicit SchedulersEndedAtExit(QString dataRoot) : m_dataRoot(std::move(dataRoot)) {}
    ~SchedulersEndedAtExit() { EndSchedulersOn(m_dataRoot); }
    SchedulersEndedAtExit(const SchedulersEndedAtExit&) = delete;
    SchedulersEndedAtExit& operator=(const SchedulersEndedAtExit&) = delete;

private:
    QString m_dataRoot;
};

}  // namespace ok::test
