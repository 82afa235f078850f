/*
 * Drives ServiceControl over a ProcessServiceBackend with real Tollwick processes, so install,
 * stop, start and restart are judged by whether a PID is really alive. The fixture hands the
 * backend to the control and keeps a plain pointer to it for reading the PID back. Tests ask the
 * control for the state, then check the process itself by PID and name. Whatever still runs at the
 * end is killed in the fixture's destructor, while its members still exist.
 */
#include <gtest/gtest.h>

#include "platform/ProcessServiceBackend.h"
#include "support/BuiltPrograms.h"
#include "support/TestFiles.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace ok {
namespace {

QString ProgramDir() { return ok::test::BuiltProgramFolder(); }

// Waits (at most 10 s) until PID is gone.
bool WaitGone(pid_t pid)
{
    QElapsedTimer timer;
    timer.start();
    // The name is checked along with the PID, so a number since taken over by another program
    // counts as gone.
    while (IsLiveProcessNamed(pid, "Tollwick")) {
        if (timer.elapsed() > 10000) return false;
        QThread::msleep(50);
    }
    return true;
}

// The real scheduler kept by the process backend.
class ProcessBackendTest : public ::testing::Test {
protected:
    ProcessBackendTest()
    {
        auto owned = std::make_unique<ProcessServiceBackend>(ProgramDir(), data.Path());
        // Taken before the move empties owned; the pointer stays good as long as control lives.
        backend = owned.get();
        control = std::make_unique<ServiceControl>(std::move(owned), data.Path());
    }
    ~ProcessBackendTest() override
    {
        for (const pid_t pid : {backend->ReadPid(name), extra}) {
            // The name check stands before the signal: extra stays 0 in tests that start no
            // process of their own, and kill() with 0 addresses the caller's whole process group.
            if (IsLiveProcessNamed(pid, "Tollwick")) {
                ::kill(pid, SIGKILL);
                WaitGone(pid);
            }
        }
    }
    int State() { return control->QueryServiceState(nullptr, name); }

    const QString name = kSchedulerServiceName;
    ok::test::TempDir data;
    ProcessServiceBackend* backend = nullptr;
    std::unique_ptr<ServiceControl> control;
    pid_t extra = 0;
};

TEST_F(ProcessBackendTest, InstallRunStopStartAndRestartAfterAKill)
{
    EXPECT_FALSE(control->IsServiceInstalled(name));
    EXPECT_EQ(State(), kServiceCannotOpen);

    control->InstallSchedulerService(name);
    EXPECT_TRUE(control->IsServiceInstalled(name));
    EXPECT_EQ(State(), kServiceRunning);
    const pid_t first = backend->ReadPid(name);
    EXPECT_TRUE(IsLiveProcessNamed(first, "Tollwick"));
    EXPECT_FALSE(QFileInfo::exists(control->ErrorLogPath()));

    EXPECT_EQ(control->StopSchedulerService(name), 0);
    EXPECT_EQ(State(), kServiceStopped);
    EXPECT_FALSE(IsLiveProcessNamed(first, "Tollwick"));

    QString error;
    ASSERT_TRUE(control->StartSchedulerService(name, &error)) << error.toStdString();
    EXPECT_EQ(State(), kServiceRunning);
    const pid_t second = backend->ReadPid(name);
    EXPECT_NE(second, first);

    // A killed scheduler is stopped; the console's start-up check brings it back.
    ::kill(second, SIGKILL);
    // kill() returns before the process has ended, so the state is asked for only once the PID is
    // gone.
    ASSERT_TRUE(WaitGone(second));
    EXPECT_EQ(State(), kServiceStopped);
    EXPECT_EQ(control->EnsureSchedulerService(name), kServiceRunning);
    EXPECT_TRUE(IsLiveProcessNamed(backend->ReadPid(name), "Tollwick"));
}

TEST_F(ProcessBackendTest, ASchedulerStartedElsewhereCountsAsRunning)
{
    QProcess process;
    process.setProgram(ProgramDir() + "/Tollwick");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTRIK_DATA_DIR", data.Path());
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    // Detached, the process outlives the QProcess object; its PID goes into extra so that the
    // destructor can end it.
    ASSERT_TRUE(process.startDetached(&pid));
    extra = static_cast<pid_t>(pid);
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(data.FilePath("Tollwick.lock")) && timer.elapsed() < 10000) QThread::msleep(50);
    QThread::msleep(200);

    control->InstallSchedulerService(name);
    EXPECT_EQ(State(), kServiceRunning);
    EXPECT_FALSE(QFileInfo::exists(control->ErrorLogPath()));
    EXPECT_TRUE(IsLiveProcessNamed(extra, "Tollwick"));
}

TEST_F(ProcessBackendTest, AMissingSchedulerProgramIsLogged)
{
    ok::test::TempDir emptyProgramFolder;
    ServiceControl broken(std::make_unique<ProcessServiceBackend>(emptyProgramFolder.Path(), data.Path()), data.Path());
    broken.InstallSchedulerService(name);
    const QByteArray log = ok::test::ReadFileBytes(broken.ErrorLogPath());
    EXPECT_TRUE(log.startsWith("Batch file not created.\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Tollwick is missing")) << log.toStdString();
    // A failed install leaves the same state as a name that was never installed.
    EXPECT_EQ(broken.QueryServiceState(nullptr, name), kServiceCannotOpen);
}

}  // namespace
}  // namespace ok
