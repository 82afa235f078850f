#include <gtest/gtest.h>

#include "platform/ProcessServiceBackend.h"
#include "support/BuiltPrograms.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

QString ProgramDir() { return ok::test::BuiltProgramFolder(); }

// Waits (at most 10 s) until PID is gone.
bool WaitGone(pid_t pid)
{
    QElapsedTimer timer;
    timer.start();
    while (IsLiveProcess(pid)) {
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
        backend = owned.get();
        control = std::make_unique<ServiceControl>(std::move(owned), data.Path());
    }
    ~ProcessBackendTest() override
    {
        for (const pid_t pid : {backend->ReadPid(name), backend->SchedulerLockHolder(), extra}) {
            if (IsLiveProcess(pid)) {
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
    EXPECT_TRUE(IsLiveProcess(first));
    EXPECT_FALSE(QFileInfo::exists(control->ErrorLogPath()));

    EXPECT_EQ(control->StopSchedulerService(name), 0);
    EXPECT_EQ(State(), kServiceStopped);
    EXPECT_FALSE(IsLiveProcess(first));

    QString error;
    ASSERT_TRUE(control->StartSchedulerService(name, &error)) << error.toStdString();
    EXPECT_EQ(State(), kServiceRunning);
    const pid_t second = backend->ReadPid(name);
    EXPECT_NE(second, first);

    // A killed scheduler is stopped; the console's start-up check brings it back.
    ::kill(second, SIGKILL);
    ASSERT_TRUE(WaitGone(second));
    EXPECT_EQ(State(), kServiceStopped);
    EXPECT_EQ(control->EnsureSchedulerService(name), kServiceRunning);
    EXPECT_TRUE(IsLiveProcess(backend->ReadPid(name)));
}

TEST_F(ProcessBackendTest, ASchedulerStartedElsewhereCountsAsRunning)
{
    QProcess process;
    process.setProgram(ProgramDir() + "/Tollwick");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTRIK_DATA_DIR", data.Path());
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    ASSERT_TRUE(process.startDetached(&pid));
    extra = static_cast<pid_t>(pid);
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(data.FilePath("Tollwick.lock")) && timer.elapsed() < 10000) QThread::msleep(50);
    QThread::msleep(200);

    control->InstallSchedulerService(name);
    EXPECT_EQ(State(), kServiceRunning);
    EXPECT_FALSE(QFileInfo::exists(control->ErrorLogPath()));
    EXPECT_TRUE(IsLiveProcess(extra));
}

TEST_F(ProcessBackendTest, AMissingSchedulerProgramIsLogged)
{
    ok::test::TempDir emptyProgramFolder;
    ServiceControl broken(std::make_unique<ProcessServiceBackend>(emptyProgramFolder.Path(), data.Path()), data.Path());
    broken.InstallSchedulerService(name);
    const QByteArray log = ok::test::ReadFileBytes(broken.ErrorLogPath());
    EXPECT_TRUE(log.startsWith("Batch file not created.\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Tollwick is missing")) << log.toStdString();
    EXPECT_EQ(broken.QueryServiceState(nullptr, name), kServiceCannotOpen);
}

// A process of the scheduler's name that does not hold the data root's lock
// is not the scheduler: never counted as running, never signalled.
TEST_F(ProcessBackendTest, AStrangerNamedTollwickIsNeverSignalled)
{
    ok::test::TempDir strangerFolder;
    ASSERT_TRUE(QFile::copy("/bin/sleep", strangerFolder.FilePath("Tollwick")));
    qint64 pid = 0;
    ASSERT_TRUE(QProcess::startDetached(strangerFolder.FilePath("Tollwick"), {"60"}, QString(), &pid));
    extra = static_cast<pid_t>(pid);
    ASSERT_TRUE(ok::test::WriteFileBytes(backend->PidFilePath(name), QByteArray::number(pid) + "\n"));

    EXPECT_EQ(State(), kServiceStopped);
    EXPECT_EQ(control->StopSchedulerService(name), 0);
    QThread::msleep(200);
    EXPECT_TRUE(IsLiveProcess(extra));
}

// With the system unit the service user owns the data root: a link planted
// there must not make root append to, replace or chmod another file.
TEST_F(ProcessBackendTest, LinksPlantedInTheDataRootAreNotWrittenThrough)
{
    ok::test::TempDir outside;
    const QString victim = outside.FilePath("victim");
    const struct {
        QString link;
        std::function<void()> write;
    } cases[] = {
        {control->ErrorLogPath(), [&] { control->AppendServiceErrorLog("entry"); }},
        {backend->PidFilePath(name), [&] { backend->Register(name, nullptr); }},
        {backend->OutputPath(), [&] { backend->RequestStart(name, nullptr); }},
    };
    // Symbolic links, then hard links (a second name of the victim).
    for (const bool hard : {false, true}) {
        for (const auto& [link, write] : cases) {
            SCOPED_TRACE(hard ? "hard link" : "symbolic link");
            ASSERT_TRUE(ok::test::WriteFileBytes(victim, "keep"));
            ASSERT_TRUE(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
            if (hard) {
                ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
            } else {
                ASSERT_TRUE(QFile::link(victim, link));
            }
            write();
            EXPECT_EQ(ok::test::ReadFileBytes(victim), "keep") << link.toStdString();
            EXPECT_TRUE(QFileInfo(victim).permissions() & QFileDevice::ReadOther) << link.toStdString();
            if (!hard) {
                EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
            }
            QFile::remove(link);
        }
    }
    EXPECT_EQ(backend->SchedulerLockHolder(), 0);  // nothing started through the link
}

// A scheduler whose pid file cannot be written would run unrecorded: the
// start is taken back and said as a failure.
TEST_F(ProcessBackendTest, AStartedSchedulerWhosePidFileCannotBeWrittenIsStoppedAgain)
{
    // A folder with something in it at the pid file's path: no file can take its name.
    ASSERT_TRUE(ok::test::WriteFileBytes(backend->PidFilePath(name) + "/occupied", "x"));
    QString error;
    EXPECT_FALSE(backend->RequestStart(name, &error));
    EXPECT_TRUE(error.contains(backend->PidFilePath(name))) << error.toStdString();
    EXPECT_TRUE(error.contains("Tollwick was stopped again.")) << error.toStdString();
    // Nothing runs on the data root, not even a moment later.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        ASSERT_EQ(backend->SchedulerLockHolder(), 0);
        QThread::msleep(100);
    }
}

// A FIFO planted at the start record or the pid file reads as no record, at
// once: the console's start never waits for a writer that does not come.
TEST_F(ProcessBackendTest, FifosAtTheStartRecordAndThePidFileAreNotWaitedFor)
{
    ::alarm(30);  // a read that waits ends the test
    for (const QString& path : {backend->StartRecordPath(name), backend->PidFilePath(name)})
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ProcessServiceBackend planted(ProgramDir(), data.Path());
    EXPECT_EQ(planted.ReadPid(name), 0);
    EXPECT_FALSE(planted.IsRegistered(name));
    EXPECT_TRUE(planted.IsCurrent(name));
    EXPECT_EQ(control->EnsureSchedulerService(name), kServiceRunning);
    EXPECT_TRUE(IsLiveProcess(backend->ReadPid(name)));
    ::alarm(0);
}

// What the descriptor link LINK under /proc refers to: a path, or "pipe:[123]".
std::string DescriptorTarget(const QString& link)
{
    char target[4096];
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
    return size > 0 ? std::string(target, size_t(size)) : std::string();
}

// What each descriptor of PID refers to, by number.
std::map<int, std::string> DescriptorsOf(pid_t pid)
{
    std::map<int, std::string> descriptors;
    const QDir folder(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        descriptors[fd.toInt()] = DescriptorTarget(folder.filePath(fd));
    return descriptors;
}

// The scheduler outlives the console that starts it: a descriptor the console
// holds without close-on-exec (a test run's log, the pipe its caller waits on
// for the end of its output) must not live on in it, or the caller waits as
// long as the scheduler runs.
TEST_F(ProcessBackendTest, TheSchedulerGetsNoDescriptorOfTheConsoleButTheStandardOnes)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    ok::test::TempDir logs;
    const QByteArray log = QFile::encodeName(logs.FilePath("run.log"));
    const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(logFd, 0);
    const std::string pipeName = DescriptorTarget(QStringLiteral("/proc/self/fd/%1").arg(ends[1]));
    ASSERT_EQ(pipeName.rfind("pipe:", 0), 0u) << pipeName;

    QString error;
    const bool started = backend->RequestStart(name, &error);
    ::close(ends[1]);
    ::close(logFd);
    ASSERT_TRUE(started) << error.toStdString();
    const pid_t scheduler = backend->ReadPid(name);
    ASSERT_TRUE(IsLiveProcess(scheduler));

    std::map<int, std::string> descriptors = DescriptorsOf(scheduler);
    EXPECT_EQ(descriptors[0], "/dev/null");
    EXPECT_EQ(descriptors[1], backend->OutputPath().toStdString());
    EXPECT_EQ(descriptors[2], backend->OutputPath().toStdString());
    for (const auto& [fd, target] : descriptors) {
        EXPECT_NE(target, pipeName) << "descriptor " << fd;
        EXPECT_NE(target, log.toStdString()) << "descriptor " << fd;
    }
    // Its reader sees the pipe's end at once, while the scheduler runs on.
    pollfd end{ends[0], POLLIN, 0};
    EXPECT_EQ(::poll(&end, 1, 5000), 1);
    char byte = 0;
    EXPECT_EQ(::read(ends[0], &byte, 1), 0) << "the pipe has not ended";
    EXPECT_TRUE(IsLiveProcess(scheduler));
    ::close(ends[0]);
}

// A scheduler slow to take its lock is recorded in the pid file when the
// start returns, and the tests end it by that record before its data root is
// deleted: left running, it would make the folder again and stay behind.
TEST(SchedulersEndedAtExit, EndsAStartedSchedulerThatDoesNotHoldItsLockYet)
{
    // A scheduler held back until the test lets it go on.
    ok::test::TempDir programs;
    const QString go = programs.FilePath("go");
    ASSERT_TRUE(ok::test::WriteFileBytes(programs.FilePath("Tollwick"),
                                         "#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(go) +
                                             "' ]; do sleep 0.1; done\nexec '" +
                                             QFile::encodeName(ProgramDir() + "/Tollwick") + "'\n"));
    ASSERT_TRUE(QFile::setPermissions(programs.FilePath("Tollwick"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    auto data = std::make_unique<ok::test::TempDir>();
    const QString root = data->Path();
    pid_t scheduler = 0;
    {
        const ok::test::SchedulersEndedAtExit schedulers(root);
        ProcessServiceBackend slow(programs.Path(), root);
        QString error;
        ASSERT_TRUE(slow.RequestStart(kSchedulerServiceName, &error)) << error.toStdString();
        scheduler = slow.ReadPid(kSchedulerServiceName);
        ASSERT_TRUE(IsLiveProcess(scheduler));
        ASSERT_EQ(slow.SchedulerLockHolder(), 0);
    }
    EXPECT_FALSE(IsLiveProcess(scheduler));
    data.reset();
    ASSERT_TRUE(ok::test::WriteFileBytes(go, ""));
    QThread::msleep(1000);
    EXPECT_FALSE(QFileInfo::exists(root));
    if (IsLiveProcess(scheduler)) ::kill(scheduler, SIGKILL);
}

// The variables of /proc/<pid>/environ.
QStringList EnvironmentOf(pid_t pid)
{
    const QByteArray bytes = ok::test::ReadFileBytes(QStringLiteral("/proc/%1/environ").arg(pid));
    QStringList entries;
    for (const QByteArray& entry : bytes.split('\0')) entries << QString::fromLocal8Bit(entry);
    return entries;
}

TEST_F(ProcessBackendTest, TheSchedulerGetsTheHandedOnVariablesAndIsRestartedWhenTheyChange)
{
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : HandedOnVariableNames()) bare.remove(variable);
    const auto controlWith = [&](const QProcessEnvironment& environment) {
        return std::make_unique<ServiceControl>(
            std::make_unique<ProcessServiceBackend>(ProgramDir(), data.Path(), environment), data.Path());
    };

    QProcessEnvironment first = bare;
    first.insert("LDAPTLS_CACERT", "/etc/ok/old-ca.pem");
    first.insert("TZ", "Europe/Berlin");
    ASSERT_EQ(controlWith(first)->EnsureSchedulerService(name), kServiceRunning);
    const pid_t started = backend->SchedulerLockHolder();
    ASSERT_NE(started, 0);
    EXPECT_TRUE(EnvironmentOf(started).contains("LDAPTLS_CACERT=/etc/ok/old-ca.pem"));
    EXPECT_TRUE(EnvironmentOf(started).contains("TZ=Europe/Berlin"));

    // A console started through sudo lacks them: the scheduler keeps running as it is.
    EXPECT_TRUE(ProcessServiceBackend(ProgramDir(), data.Path(), bare).IsCurrent(name));
    ASSERT_EQ(controlWith(bare)->EnsureSchedulerService(name), kServiceRunning);
    EXPECT_EQ(backend->SchedulerLockHolder(), started);

    QProcessEnvironment newCa = bare;
    newCa.insert("LDAPTLS_CACERT", "/etc/ok/new-ca.pem");
    EXPECT_FALSE(ProcessServiceBackend(ProgramDir(), data.Path(), newCa).IsCurrent(name));
    ASSERT_EQ(controlWith(newCa)->EnsureSchedulerService(name), kServiceRunning);
    const pid_t restarted = backend->SchedulerLockHolder();
    ASSERT_NE(restarted, 0);
    EXPECT_NE(restarted, started);
    EXPECT_FALSE(IsLiveProcess(started));
    EXPECT_TRUE(EnvironmentOf(restarted).contains("LDAPTLS_CACERT=/etc/ok/new-ca.pem"));
    EXPECT_TRUE(EnvironmentOf(restarted).contains("TZ=Europe/Berlin"));
    EXPECT_FALSE(QFileInfo::exists(control->ErrorLogPath()));
}

}  // namespace
}  // namespace ok
