// The console program itself, started for real.
#include <gtest/gtest.h>

#include "OstrikKestrana/shell/KestranaApp.h"
#include "platform/ProcessServiceBackend.h"
#include "platform/SingleInstanceLock.h"
#include "support/BuiltPrograms.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace ok::console {
namespace {

QString ProgramDir() { return ok::test::BuiltProgramFolder(); }

struct ConsoleRun {
    int exitCode = -1;
    QString errors;
};

// An offscreen console on its own data root and settings, messages on
// standard error, no scheduler service.
QProcessEnvironment OffscreenConsole(const ok::test::TempDir& data, const ok::test::TempDir& config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTRIK_DATA_DIR", data.Path());
    environment.insert("XDG_CONFIG_HOME", config.Path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("OK_MESSAGE_SINK", "stderr");
    environment.insert("OK_SERVICE_BACKEND", "none");
    return environment;
}

ConsoleRun RunConsole(const QProcessEnvironment& environment, const QStringList& arguments = {})
{
    QProcess process;
    process.setProgram(ProgramDir() + "/OstrikKestrana");
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.start();
    ConsoleRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// Starts the console and waits until its window is up (the first-run marker
// is written once it is).
bool StartUntilTheWindowIsUp(QProcess& console, const QProcessEnvironment& environment, const QString& marker)
{
    console.setProgram(ProgramDir() + "/OstrikKestrana");
    console.setProcessEnvironment(environment);
    console.start();
    if (!console.waitForStarted(10000)) return false;
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(marker) && timer.elapsed() < 20000) QThread::msleep(50);
    return QFileInfo::exists(marker);
}

void End(QProcess& console)
{
    console.terminate();
    if (!console.waitForFinished(10000)) {
        console.kill();
        console.waitForFinished();
    }
}

TEST(ConsoleStart, OnlyAHeldOrDeniedLockEndsTheStart)
{
    const QString path = "/data/OstrikKestrana.lock";
    for (LockOutcome outcome : {LockOutcome::Held, LockOutcome::AccessDenied}) {
        const LockStartDecision d = DecideStartOnLock(outcome, path, EACCES);
        EXPECT_FALSE(d.goOn);
        EXPECT_EQ(d.kind, MessageKind::Plain);
        EXPECT_EQ(d.text, "Another instance of Ostrik Kestrana is already running.");
    }
    const LockStartDecision acquired = DecideStartOnLock(LockOutcome::Acquired, path, 0);
    EXPECT_TRUE(acquired.goOn);
    EXPECT_TRUE(acquired.text.isEmpty());
    const LockStartDecision failed = DecideStartOnLock(LockOutcome::Failed, path, ELOOP);
    EXPECT_TRUE(failed.goOn);
    EXPECT_EQ(failed.kind, MessageKind::Exclamation);
    EXPECT_TRUE(failed.text.contains(path)) << failed.text.toStdString();
    EXPECT_TRUE(failed.text.contains(QString::fromLocal8Bit(std::strerror(ELOOP)))) << failed.text.toStdString();
    EXPECT_NE(failed.text, AnotherInstanceText());
}

TEST(ConsoleProgram, ALinkInPlaceOfTheLockFileIsSaidWithItsPathAndTheStartGoesOn)
{
    ok::test::TempDir data;
    ok::test::TempDir config;
    const QString lock = data.FilePath(ConsoleLockFileName());
    ASSERT_TRUE(QFile::link(data.FilePath("nowhere"), lock));
    QProcess console;
    EXPECT_TRUE(StartUntilTheWindowIsUp(console, OffscreenConsole(data, config),
                                        config.FilePath("OstrikKestrana/registry.ini")));
    EXPECT_EQ(console.state(), QProcess::Running);
    End(console);
    const QString errors = QString::fromLocal8Bit(console.readAllStandardError());
    EXPECT_TRUE(errors.contains("Kestrana (exclamation): The lock file " + lock)) << errors.toStdString();
    EXPECT_FALSE(errors.contains(AnotherInstanceText())) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.FilePath("nowhere")));
}

TEST(ConsoleProgram, ASecondInstanceSaysSoAndEndsWithoutAWindow)
{
    ok::test::TempDir data;
    ok::test::TempDir config;
    SingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(data.FilePath(ConsoleLockFileName())));

    const QProcessEnvironment environment = OffscreenConsole(data, config);
    const ConsoleRun run = RunConsole(environment);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.errors.contains("Kestrana (message): Another instance of Ostrik Kestrana is already running."))
        << run.errors.toStdString();
    // It ended before its frame: no first-run marker was written.
    EXPECT_FALSE(QFileInfo::exists(config.FilePath("OstrikKestrana/registry.ini")));
}

TEST(ConsoleProgram, TheRunningConsoleHoldsAnOwnerOnlyLockInTheDataRoot)
{
    ok::test::TempDir data;
    ok::test::TempDir config;
    const QProcessEnvironment environment = OffscreenConsole(data, config);
    QProcess first;
    EXPECT_TRUE(StartUntilTheWindowIsUp(first, environment, config.FilePath("OstrikKestrana/registry.ini")));

    const QFileInfo lock(data.FilePath(ConsoleLockFileName()));
    ASSERT_TRUE(lock.exists());
    EXPECT_EQ(lock.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const ConsoleRun second = RunConsole(environment);
    EXPECT_TRUE(second.errors.contains(AnotherInstanceText())) << second.errors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    End(first);
}

TEST(ConsoleProgram, WithoutADisplayItSaysSoAndStartsTheScheduler)
{
    ok::test::TempDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    environment.insert("OSTRIK_DATA_DIR", data.Path());
    environment.insert("OK_SERVICE_BACKEND", "process");
    const ConsoleRun run = RunConsole(environment);
    ProcessServiceBackend backend(ProgramDir(), data.Path());
    const pid_t scheduler = backend.ReadPid(kSchedulerServiceName);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("needs a desktop session (or ssh -X)")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("is running")) << run.errors.toStdString();
    EXPECT_TRUE(IsLiveProcessNamed(scheduler, "Tollwick"));
    if (scheduler > 0) ::kill(scheduler, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (IsLiveProcessNamed(scheduler, "Tollwick") && timer.elapsed() < 15000) QThread::msleep(50);
    if (IsLiveProcessNamed(scheduler, "Tollwick")) ::kill(scheduler, SIGKILL);
}

}  // namespace
}  // namespace ok::console
