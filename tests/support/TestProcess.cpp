/*
 * Runs child programs for tests in two styles and cleans up schedulers left behind. RunProcess
 * takes a program from start to end in one call. TestProcess splits this into Start, WaitForOutput
 * and Terminate, which share the collected standard error, and its destructor kills what still
 * runs. EndSchedulersOn handles processes that are not QProcess children here: it finds them by
 * pid, checks their environment, then signals them and polls until they are gone.
 */
#include "support/TestProcess.h"

#include "platform/ProcessServiceBackend.h"
#include "platform/SafeFiles.h"
#include "platform/ServiceControl.h"
#include "support/BuiltPrograms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace ok::test {

ProcessResult RunProcess(const QString& program, const QStringList& arguments, int timeoutMs, const QByteArray& input)
{
    ProcessResult result;
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        result.error = QStringLiteral("did not start: ") + process.errorString();
        return result;
    }
    process.write(input);
    // Marks the end of input once the written bytes are sent; a program that reads its input to
    // the end would otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed program to be gone, so that the output read below includes what it
        // wrote before the kill.
        process.waitForFinished();
        result.error = QStringLiteral("did not finish in %1 ms").arg(timeoutMs);
    } else if (process.exitStatus() != QProcess::NormalExit) {
        result.error = QStringLiteral("crashed");
    } else {
        result.finished = true;
        result.exitCode = process.exitCode();
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

TestProcess::TestProcess(const QString& program, const QStringList& arguments,
                         const QMap<QString, QString>& environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // insert replaces an inherited variable of the same name, so the test's value wins.
    for (auto it = environment.begin(); it != environment.end(); ++it) env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
}

TestProcess::~TestProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool TestProcess::Start(int timeoutMs)
{
    process.start();
    return process.waitForStarted(timeoutMs);
}

bool TestProcess::WaitForOutput(const std::function<bool(const QString&)>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Reading comes before the state check, so the last lines of a program that has just ended
        // are still offered to done.
        ReadOutput();
        if (done(output)) return true;
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) return false;
        // Waits in slices of at most 200 ms, so the time limit is looked at again even when the
        // program stays silent.
        process.waitForReadyRead(200);
    }
}

bool TestProcess::Terminate(int timeoutMs)
{
    // A program that has already ended is not signalled: its process id is 0
    // then, and kill(0, ...) would signal the whole process group.
    const qint64 pid = process.processId();
    if (process.state() != QProcess::Running || pid <= 0) {
        ReadOutput();
        return false;
    }
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // A program that outlasts the timeout is left running here; the destructor kills it.
    const bool ended = process.waitForFinished(timeoutMs);
    ReadOutput();
    // A program that SIGTERM itself kills counts as a crash exit, so true requires that it handled
    // the signal and returned 0.
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each read empties the QProcess buffer, hence the appending.
void TestProcess::ReadOutput() { output += QString::fromLocal8Bit(process.readAllStandardError()); }

namespace {

// True while PID runs with OSTRIK_DATA_DIR=DATA_ROOT, as the process backend starts the scheduler.
bool RunsOn(pid_t pid, const QString& dataRoot)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly)) return false;
    // Entries in environ are separated by zero bytes, and contains compares whole entries: a
    // process on "/tmp/ab" does not match "/tmp/a".
    return environ.readAll().split('\0').contains("OSTRIK_DATA_DIR=" + QFile::encodeName(dataRoot));
}

// Sends SIGNAL to the process PROCESS (a pidfd) pins and to its group, unless
// that group is this test's own.
void SignalWithGroup(const ok::FileDescriptor& process, pid_t pid, int signal)
{
    const pid_t group = ::getpgid(pid);
    // A negative pid addresses the whole group; signalling the test's own group would end the test
    // as well.
    if (group > 0 && group != ::getpgrp()) ::kill(-group, signal);
    ::syscall(SYS_pidfd_send_signal, process.Get(), signal, nullptr, 0);
}

}  // namespace

bool EndSchedulersOn(const QString& dataRoot)
{
    const ProcessServiceBackend backend(BuiltProgramFolder(), dataRoot);
    std::vector<std::pair<ok::FileDescriptor, pid_t>> schedulers;
    for (const pid_t pid :
         {backend.SchedulerLockHolder(), backend.ReadPid(QString::fromLatin1(kSchedulerServiceName))}) {
        // The lock holder and the recorded pid are often one process, which must be signalled and
        // waited for once.
        if (pid <= 0 || (!schedulers.empty() && schedulers.front().second == pid)) continue;
        // The pidfd pins the process: a pid reused meanwhile is never signalled.
        ok::FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        // The environment is read after the pidfd is opened, so a process that took over the pid
        // before that is checked under its own environment.
        if (!process.IsOpen() || !RunsOn(pid, dataRoot)) continue;
        SignalWithGroup(process, pid, SIGTERM);
        schedulers.emplace_back(std::move(process), pid);
    }
    bool allGone = true;
    // Waiting starts after every scheduler found has had its SIGTERM, so they shut down side by
    // side. Each may then take up to 10 s, and 5 s more after SIGKILL.
    for (const auto& [process, pid] : schedulers) {
        QElapsedTimer timer;
        timer.start();
        while (IsLiveProcess(pid) && timer.elapsed() < 10000) QThread::msleep(50);
        if (IsLiveProcess(pid)) SignalWithGroup(process, pid, SIGKILL);
        timer.restart();
        while (IsLiveProcess(pid) && timer.elapsed() < 5000) QThread::msleep(50);
        // One survivor makes the result false for good; with no scheduler found it stays true.
        allGone = allGone && !IsLiveProcess(pid);
    }
    return allGone;
}

}  // namespace ok::test
