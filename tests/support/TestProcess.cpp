#include "support/TestProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <csignal>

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
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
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
        ReadOutput();
        if (done(output)) return true;
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) return false;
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
    const bool ended = process.waitForFinished(timeoutMs);
    ReadOutput();
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void TestProcess::ReadOutput() { output += QString::fromLocal8Bit(process.readAllStandardError()); }

}  // namespace ok::test
