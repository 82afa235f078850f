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

#include <csignal>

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
    first.setProgram(ProgramDir() + "/OstrikKestrana");
    first.setProcessEnvironment(environment);
    first.start();
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first-run marker is written once the window is up.
    const QString marker = config.FilePath("OstrikKestrana/registry.ini");
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(marker) && timer.elapsed() < 20000) QThread::msleep(50);
    EXPECT_TRUE(QFileInfo::exists(marker));

    const QFileInfo lock(data.FilePath(ConsoleLockFileName()));
    ASSERT_TRUE(lock.exists());
    EXPECT_EQ(lock.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const ConsoleRun second = RunConsole(environment);
    EXPECT_TRUE(second.errors.contains(AnotherInstanceText())) << second.errors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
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
    EXPECT_TRUE(IsLiveProcess(scheduler));
    if (scheduler > 0) ::kill(scheduler, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (IsLiveProcess(scheduler) && timer.elapsed() < 15000) QThread::msleep(50);
    if (IsLiveProcess(scheduler)) ::kill(scheduler, SIGKILL);
}

}  // namespace
}  // namespace ok::console
