// The console program itself, started for real.
#include <gtest/gtest.h>

#include "OstrikKestrana/shell/KestranaApp.h"
#include "platform/ProcessServiceBackend.h"
#include "platform/SingleInstanceLock.h"
#include "support/BuiltPrograms.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

// True once the console whose settings are in CONFIG has its window up: the
// first-run marker is written then, after the scheduler service check. (The
// settings file itself is there earlier: the look is stored before that check.)
bool WindowIsUp(const ok::test::TempDir& config)
{
    return ok::test::ReadFileBytes(config.FilePath("OstrikKestrana/registry.ini")).contains("CheckWindow=");
}

// Starts the console and waits until its window is up.
bool StartUntilTheWindowIsUp(QProcess& console, const QProcessEnvironment& environment, const ok::test::TempDir& config)
{
    console.setProgram(ProgramDir() + "/OstrikKestrana");
    console.setProcessEnvironment(environment);
    console.start();
    if (!console.waitForStarted(10000)) return false;
    QElapsedTimer timer;
    timer.start();
    while (!WindowIsUp(config) && timer.elapsed() < 20000) QThread::msleep(50);
    return WindowIsUp(config);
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
    const std::pair<LockOutcome, int> failures[] = {
        {LockOutcome::Failed, ELOOP}, {LockOutcome::Failed, EISDIR}, {LockOutcome::NotRegular, 0}};
    for (const auto& [outcome, error] : failures) {
        const LockStartDecision failed = DecideStartOnLock(outcome, path, error);
        EXPECT_TRUE(failed.goOn);
        EXPECT_EQ(failed.kind, MessageKind::Exclamation);
        EXPECT_EQ(failed.text, "The lock file " + path + " could not be used (" + LockFailureCause(outcome, error) +
                                   "), so a second console on the same data folder is not kept out. The console "
                                   "starts anyway.");
    }
}

TEST(ConsoleProgram, ALinkInPlaceOfTheLockFileIsSaidWithItsPathAndTheStartGoesOn)
{
    ok::test::TempDir data;
    ok::test::TempDir config;
    const QString lock = data.FilePath(ConsoleLockFileName());
    ASSERT_TRUE(QFile::link(data.FilePath("nowhere"), lock));
    QProcess console;
    EXPECT_TRUE(StartUntilTheWindowIsUp(console, OffscreenConsole(data, config), config));
    EXPECT_EQ(console.state(), QProcess::Running);
    End(console);
    const QString errors = QString::fromLocal8Bit(console.readAllStandardError());
    // The cause is the one the lock's open gave, read after it.
    EXPECT_TRUE(errors.contains("Kestrana (exclamation): The lock file " + lock +
                                " could not be used (a symbolic link is in its place)"))
        << errors.toStdString();
    EXPECT_FALSE(errors.contains(AnotherInstanceText())) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.FilePath("nowhere")));
}

// FIFOs planted at the scheduler's start record and at a domain's connection
// file: the console reads each as a file that cannot be read and its window
// comes up; nothing waits for a writer.
TEST(ConsoleProgram, FifosAtTheStartRecordAndAConnectionFileDoNotHoldTheStart)
{
    ok::test::TempDir data;
    const ok::test::SchedulersEndedAtExit schedulers(data.Path());
    ok::test::TempDir config;
    const auto fifo = [](const QString& path) {
        return QDir().mkpath(QFileInfo(path).absolutePath()) &&
               ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    ASSERT_TRUE(fifo(ProcessServiceBackend(ProgramDir(), data.Path()).StartRecordPath(kSchedulerServiceName)));
    ASSERT_TRUE(fifo(data.FilePath("info/SALES/AdsSetting/AdsSettingFile")));
    QProcessEnvironment environment = OffscreenConsole(data, config);
    environment.insert("OK_SERVICE_BACKEND", "process");
    QProcess console;
    EXPECT_TRUE(StartUntilTheWindowIsUp(console, environment, config));
    EXPECT_EQ(console.state(), QProcess::Running);
    // The window comes up after the scheduler's start, which the pid file records.
    EXPECT_TRUE(IsLiveProcess(ProcessServiceBackend(ProgramDir(), data.Path()).ReadPid(kSchedulerServiceName)));
    End(console);
}

// The service check points at the error log only once it has written to it:
// a registered scheduler that cannot be started again says why there.
TEST(ConsoleProgram, TheServiceCheckLogsAFailedRestartBeforePointingAtTheLog)
{
    ok::test::TempDir data;
    const ok::test::SchedulersEndedAtExit schedulers(data.Path());
    ProcessServiceBackend backend(ProgramDir(), data.Path());
    ASSERT_TRUE(backend.Register(kSchedulerServiceName, nullptr));
    // The scheduler's output file cannot be opened: every start fails.
    ASSERT_TRUE(QDir().mkpath(backend.OutputPath()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OSTRIK_DATA_DIR", data.Path());
    environment.insert("OK_SERVICE_BACKEND", "process");
    const ConsoleRun run = RunConsole(environment, {"--scheduler-service"});
    EXPECT_EQ(run.exitCode, 1) << run.errors.toStdString();
    const QString log = data.FilePath("serviceErrorLog.txt");
    EXPECT_TRUE(run.errors.contains("See " + log)) << run.errors.toStdString();
    EXPECT_TRUE(ok::test::ReadFileBytes(log).contains(backend.OutputPath().toLocal8Bit()))
        << ok::test::ReadFileBytes(log).toStdString();

    // A log that cannot be written is not pointed at: the reason is said instead.
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QDir().mkpath(log));
    const ConsoleRun unlogged = RunConsole(environment, {"--scheduler-service"});
    EXPECT_EQ(unlogged.exitCode, 1) << unlogged.errors.toStdString();
    EXPECT_FALSE(unlogged.errors.contains("See " + log)) << unlogged.errors.toStdString();
    EXPECT_TRUE(unlogged.errors.contains("What went wrong: Cannot write " + backend.OutputPath()))
        << unlogged.errors.toStdString();
}

// The console checks the directory's certificates with libldap as the
// scheduler does, and hands the rule on: a weakened one is said in one line
// at start; a value libldap does not know leaves the check on and is not.
TEST(ConsoleProgram, AWeakCertificateRuleIsSaidInOneLineAtStart)
{
    ok::test::TempDir data;
    ok::test::TempDir config;
    SingleInstanceLock first;  // the console ends right after its start
    ASSERT_TRUE(first.Acquire(data.FilePath(ConsoleLockFileName())));
    const struct {
        QString value;  // empty: unset
        bool warned;
    } cases[] = {{"never", true}, {"Allow", true}, {"try", true}, {"demnad", false}, {"demand", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        QProcessEnvironment environment = OffscreenConsole(data, config);
        environment.remove("LDAPTLS_REQCERT");
        if (!c.value.isEmpty()) environment.insert("LDAPTLS_REQCERT", c.value);
        const ConsoleRun run = RunConsole(environment);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QStringList lines = run.errors.split('\n').filter("LDAPTLS_REQCERT");
        ASSERT_EQ(lines.size(), c.warned ? 1 : 0) << run.errors.toStdString();
        if (!c.warned) continue;
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("OstrikKestrana: warning: LDAPTLS_REQCERT is \"%1\": the "
                                                       "domain controllers' certificates are not fully checked; ")
                                            .arg(c.value)))
            << lines[0].toStdString();
    }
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
    EXPECT_TRUE(StartUntilTheWindowIsUp(first, environment, config));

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
    const ok::test::SchedulersEndedAtExit schedulers(data.Path());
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
}

// Asked for its usage or version, or given an unknown option, each program
// answers and ends having started, installed and created nothing, also the
// console without a display (which otherwise installs and starts the
// scheduler service).
TEST(ConsoleProgram, EveryProgramAnswersHelpAndVersionAndRefusesUnknownOptionsStartingNothing)
{
    struct Case {
        const char* argument;
        int exitCode;
        QString output;  // what standard output starts with
        QString errors;  // standard error, whole
    };
    for (const char* program : {"OstrikKestrana", "Tollwick", "Quillary"}) {
        const QString name = QString::fromLatin1(program);
        const Case cases[] = {
            {"--help", 0, "Usage: " + name + " ", ""},
            {"--version", 0, name + " 14.05.01\n", ""},
            {"--no-such-option", 2, "", name + ": unknown option \"--no-such-option\" (see " + name + " --help)\n"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name.toStdString() + " " + c.argument);
            ok::test::TempDir data;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(variable);
            environment.insert("OSTRIK_DATA_DIR", data.Path());
            environment.insert("OK_SERVICE_BACKEND", "process");
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(ProgramDir() + "/" + name, {QString::fromLatin1(c.argument)});
            ASSERT_TRUE(process.waitForFinished(10000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), c.exitCode);
            const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
            EXPECT_TRUE(c.output.isEmpty() ? output.isEmpty() : output.startsWith(c.output)) << output.toStdString();
            EXPECT_EQ(QString::fromLocal8Bit(process.readAllStandardError()), c.errors);
            // No lock, no pid file, no settings: the data root is as it was.
            EXPECT_EQ(QDir(data.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList());
        }
    }
}

// Qt's own options still reach Qt: "-platform offscreen" without a display
// in the environment shows the console's window instead of the service check.
TEST(ConsoleProgram, QtOptionsOnTheCommandLineStillWork)
{
    ok::test::TempDir data;
    ok::test::TempDir config;
    QProcessEnvironment environment = OffscreenConsole(data, config);
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(variable);
    QProcess console;
    console.setProcessEnvironment(environment);
    console.start(ProgramDir() + "/OstrikKestrana", {"-platform", "offscreen", "-reverse", "--style=Fusion"});
    ASSERT_TRUE(console.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    while (!WindowIsUp(config) && timer.elapsed() < 20000 && console.state() == QProcess::Running) QThread::msleep(50);
    EXPECT_TRUE(WindowIsUp(config)) << console.readAllStandardError().toStdString();
    console.terminate();
    if (!console.waitForFinished(10000)) {
        console.kill();
        console.waitForFinished();
    }
}

}  // namespace
}  // namespace ok::console
