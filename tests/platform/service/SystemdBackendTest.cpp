/*
 * Checks the systemd backend by the unit text it builds and the exact commands it issues, then
 * tests the hand-over of a folder tree to another account on real files. Setup gives a backend a
 * command recorder, a temporary unit folder and a hand-over that only takes notes, so those tests
 * change nothing in the system. Some tests put a ServiceControl on top to follow a whole restart
 * or the error log. Tests that change owners need root and a user nobody, and are skipped
 * otherwise. The last one starts the real scheduler through systemd-run.
 */
#include <gtest/gtest.h>

#include "platform/SafeFiles.h"
#include "platform/SystemdServiceBackend.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "platform/SingleInstanceLock.h"
#include "support/BuiltPrograms.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ok {
namespace {

// Records every command; answers from a table keyed by the command's words.
class FakeRunner final : public CommandRunner {
public:
    CommandResult Run(const QStringList& argv, std::chrono::milliseconds bound) override
    {
        commands << argv.join(' ');
        bounds << bound.count();
        CommandResult result;
        result.started = true;
        result.finished = true;
        // Commands are matched by their whole text. One that no test has prepared succeeds with
        // empty output, so a misspelt key shows up as a missing answer, not as a failure.
        result.exitCode = failing.contains(argv.join(' ')) ? 1 : 0;
        if (result.exitCode != 0) result.errorText = "failed: " + argv.join(' ');
        result.output = outputs.value(argv.join(' '));
        // Runs after the answer was taken, so a change it makes to `outputs` counts from the next
        // command on.
        if (onRun) onRun(argv.join(' '));
        return result;
    }
    QStringList commands;
    QList<qint64> bounds;
    QStringList failing;
    QHash<QString, QByteArray> outputs;
    std::function<void(const QString&)> onRun;
};

class SystemdBackendTest : public ::testing::Test {
protected:
    // The result holds the address of `runner` and lambdas that capture the fixture, so no backend
    // made from it may outlive the test. User scope leaves the service user empty.
    SystemdServiceSetup Setup(bool systemScope)
    {
        SystemdServiceSetup setup;
        setup.programFolder = "/opt/ostrik kestrana";
        setup.dataRoot = "/var/lib/ostrik";
        setup.systemScope = systemScope;
        setup.unitFolder = units.Path();
        setup.serviceUser = systemScope ? "ostrikkztr" : QString();
        setup.runner = &runner;
        // Reads the field when it is called, so a test may set userExists before or after it
        // builds the backend.
        setup.userExists = [this](const QString&) { return userExists; };
        // Says yes for each program, because the folders named here need not exist.
        setup.canRun = [](const QString&, const QString&, QString*) { return true; };
        // Records "user root" and reports the prepared skips; no owner changes on disk.
        setup.handOver = [this](const QString& user, const QString& root, QString*, QStringList* skipped) {
            *skipped = handOverSkips;
            handedOver << user + " " + root;
            return true;
        };
        return setup;
    }
    ok::test::TempDir units;
    FakeRunner runner;
    bool userExists = false;
    QStringList handedOver;
    QStringList handOverSkips;
};

TEST_F(SystemdBackendTest, SystemUnitRunsTollwickAsItsOwnUserOnTheDataRoot)
{
    SystemdServiceBackend backend(Setup(true));
    // The whole text is compared, so a new or moved line fails here. The program folder has a
    // space: without the quotes systemd would run /opt/ostrik and pass the rest as an argument.
    // PrivateTmp is present because none of these paths lies in a temporary folder.
    EXPECT_EQ(backend.UnitText(),
              "[Unit]\n"
              "Description=Ostrik Kestrana scheduler (Tollwick)\n"
              "After=network-online.target\n"
              "Wants=network-online.target\n"
              "\n"
              "[Service]\n"
              "Type=exec\n"
              "ExecStart=\"/opt/ostrik kestrana/Tollwick\"\n"
              "Environment=\"OSTRIK_DATA_DIR=/var/lib/ostrik\"\n"
              "User=ostrikkztr\n"
              "Group=ostrikkztr\n"
              "UMask=0077\n"
              "Restart=on-failure\n"
              "RestartSec=30\n"
              "TimeoutStopSec=30\n"
              "NoNewPrivileges=yes\n"
              "ProtectSystem=strict\n"
              "ReadWritePaths=\"/var/lib/ostrik\"\n"
              "ProtectHome=read-only\n"
              "PrivateTmp=yes\n"
              "PrivateDevices=yes\n"
              "ProtectKernelTunables=yes\n"
              "ProtectKernelModules=yes\n"
              "ProtectControlGroups=yes\n"
              "CapabilityBoundingSet=\n"
              "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX\n"
              "RestrictSUIDSGID=yes\n"
              "LockPersonality=yes\n"
              "SystemCallFilter=@system-service\n"
              "SystemCallErrorNumber=EPERM\n"
              "\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n");
}

TEST_F(SystemdBackendTest, ASystemUnitNeverRunsAsRoot)
{
    // No name, root itself, and a name with a space.
    for (const QString user : {"", "root", "two words"}) {
        SystemdServiceSetup setup = Setup(true);
        setup.serviceUser = user;
        SystemdServiceBackend backend(setup);
        // An empty unit text means refusal. Register must then fail before it runs a command or
        // hands over data.
        EXPECT_EQ(backend.UnitText(), QString()) << user.toStdString();
        EXPECT_FALSE(backend.Register(kSchedulerServiceName, nullptr));
    }
    EXPECT_TRUE(runner.commands.isEmpty());
    EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(SystemdBackendTest, UserUnitHasNoUserLineAndStartsWithTheSession)
{
    SystemdServiceBackend backend(Setup(false));
    const QString text = backend.UnitText();
    // A user manager already runs its services as that user, and it has no multi-user.target to be
    // wanted by.
    EXPECT_FALSE(text.contains("User="));
    EXPECT_TRUE(text.contains("WantedBy=default.target\n"));
}

// A user manager cannot set up namespaces everywhere: its unit keeps to
// seccomp filters, or it would not start at all.
TEST(UnitHardening, TheUserUnitUsesNoNamespaceOptions)
{
    const QStringList user = UnitHardening(false, "/home/a/data", {"/home/a/data", "/tmp/ca.pem"});
    // The data root leaves no trace here: ReadWritePaths matters only beside ProtectSystem, which
    // is left out too.
    EXPECT_EQ(user, QStringList({"NoNewPrivileges=yes", "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX",
                                 "RestrictSUIDSGID=yes", "LockPersonality=yes", "SystemCallFilter=@system-service",
                                 "SystemCallErrorNumber=EPERM"}));
}

TEST(UnitHardening, PrivateTmpOnlyWhenNothingTheSchedulerNeedsLiesInATemporaryFolder)
{
    // PrivateTmp gives the service its own empty /tmp and /var/tmp, so a CA file or program there
    // would vanish for it. Paths count by whole folder names: /tmpfiles and /var/tmpx only begin
    // alike and keep the option on, while /var/../tmp/ca.pem is resolved to /tmp/ca.pem and turns
    // it off.
    const std::pair<QStringList, bool> cases[] = {
        {{"/opt/ok/Tollwick", "/var/lib/ok", "/etc/ssl/ca.pem"}, true},
        {{"/opt/ok/Tollwick", "/var/lib/ok", "/tmp/ca.pem"}, false},
        {{"/opt/ok/Tollwick", "/var/lib/ok", "/var/tmp/certs/ca.pem"}, false},
        {{"/opt/ok/Tollwick", "/tmp/data"}, false},
        {{"/tmp/build/Tollwick", "/var/lib/ok"}, false},
        {{"/opt/ok/Tollwick", "/var/lib/ok", "/tmpfiles/ca.pem", "/var/tmpx/ca.pem"}, true},
        {{"/opt/ok/Tollwick", "/var/lib/ok", "/var/../tmp/ca.pem"}, false},
    };
    for (const auto& [paths, privateTmp] : cases) {
        const QStringList lines = UnitHardening(true, "/var/lib/ok", paths);
        EXPECT_EQ(lines.contains("PrivateTmp=yes"), privateTmp) << paths.join(' ').toStdString();
        // The writable path comes from the data root argument, not from the list: it stays
        // /var/lib/ok even where the list names /tmp/data.
        EXPECT_TRUE(lines.contains("ReadWritePaths=\"/var/lib/ok\"")) << paths.join(' ').toStdString();
    }
}

TEST_F(SystemdBackendTest, TheConsolesCaAndTimeZoneReachTheUnitQuoted)
{
    SystemdServiceSetup setup = Setup(true);
    setup.environment.insert("TZ", "Europe/Berlin");
    setup.environment.insert("LDAPTLS_CACERT", "/etc/ok ca/dc \"1\".pem");
    setup.environment.insert("LDAPTLS_REQCERT", "");  // set but empty: nothing to hand on
    setup.environment.insert("OSTRIK_SMTP_CA_FILE", "/tmp/smtp-ca.pem");
    setup.environment.insert("HOME", "/root");
    SystemdServiceBackend backend(setup);
    const QString text = backend.UnitText();
    // After the data root the variables stand in name order, so TZ comes last although it was
    // inserted first. Each assignment is quoted as a whole, because the CA path has a space, and
    // the quotes inside the value are written as \".
    EXPECT_TRUE(
        text.contains("Environment=\"OSTRIK_DATA_DIR=/var/lib/ostrik\"\n"
                      "Environment=\"LDAPTLS_CACERT=/etc/ok ca/dc \\\"1\\\".pem\"\n"
                      "Environment=\"OSTRIK_SMTP_CA_FILE=/tmp/smtp-ca.pem\"\n"
                      "Environment=\"TZ=Europe/Berlin\"\n"))
        << text.toStdString();
    // An empty value is dropped, and HOME is not among the variables handed on.
    EXPECT_FALSE(text.contains("REQCERT"));
    EXPECT_FALSE(text.contains("HOME"));
    EXPECT_FALSE(text.contains("PrivateTmp"));  // the SMTP CA lies in /tmp
    // Read back as written.
    EXPECT_EQ(UnitEnvironment(text), HandedOnEnvironment({{"OSTRIK_DATA_DIR", "/var/lib/ostrik"},
                                                          {"LDAPTLS_CACERT", "/etc/ok ca/dc \"1\".pem"},
                                                          {"OSTRIK_SMTP_CA_FILE", "/tmp/smtp-ca.pem"},
                                                          {"TZ", "Europe/Berlin"}}));
}

// A value with a line break would add a line of its own to the unit (or
// break the start record): it is not handed on; the others still are.
TEST(HandedOnVariables, AValueWithAControlCharacterIsNotHandedOn)
{
    QProcessEnvironment environment;
    environment.insert("LDAPTLS_REQCERT", "demand\nExecStartPre=/bin/false");
    environment.insert("TZ", "Europe/Berlin\t");
    environment.insert("LDAPTLS_CACERT", "/etc/ok/ca.pem");
    // Both bad values are dropped whole, not trimmed: the line break would turn ExecStartPre into
    // a directive of its own, and the tab is a control character as well.
    EXPECT_EQ(HandedOnVariables(environment), HandedOnEnvironment({{"LDAPTLS_CACERT", "/etc/ok/ca.pem"}}));
}

// Time that moves only when somebody sleeps.
class FakeClock final : public WaitClock {
public:
    qint64 ElapsedMs() const override { return now; }
    void Sleep(qint64 ms) override { now += ms; }
    qint64 now = 0;
};

// sudo drops the CA variables: a console started that way keeps the unit's;
// one started with another CA restarts the running scheduler with it.
TEST_F(SystemdBackendTest, AConsoleWithoutTheVariablesKeepsTheUnitsAndOneWithOthersRestartsIt)
{
    SystemdServiceSetup first = Setup(true);
    first.environment.insert("LDAPTLS_CACERT", "/etc/ok/old-ca.pem");
    first.environment.insert("TZ", "UTC");
    // Leaves a unit file in the shared folder; the backends made below read their earlier values
    // from it.
    ASSERT_TRUE(SystemdServiceBackend(first).Register(kSchedulerServiceName, nullptr));

    // This setup has no variables of its own, so the old CA and time zone in its text can only
    // come from the unit file.
    SystemdServiceBackend bySudo(Setup(true));
    EXPECT_TRUE(bySudo.IsCurrent(kSchedulerServiceName));
    EXPECT_TRUE(bySudo.UnitText().contains("LDAPTLS_CACERT=/etc/ok/old-ca.pem"));
    EXPECT_TRUE(bySudo.UnitText().contains("TZ=UTC"));

    const QString show = "systemctl show --property=LoadState,ActiveState,ExecMainStatus OstrikKZTRService.service";
    runner.outputs[show] = "LoadState=loaded\nActiveState=active\n";
    // Plays systemd's part: a stop makes the next status read inactive, a start makes it active
    // again. Without it the wait for the stop would run to its bound.
    runner.onRun = [&](const QString& command) {
        if (command.startsWith("systemctl stop")) runner.outputs[show] = "LoadState=loaded\nActiveState=inactive\n";
        if (command.startsWith("systemctl start")) runner.outputs[show] = "LoadState=loaded\nActiveState=active\n";
    };
    // Forgets the commands of the registration, so the check for "stop" sees only what the next
    // control does.
    runner.commands.clear();
    FakeClock clock;
    {
        ServiceControl unchanged(std::make_unique<SystemdServiceBackend>(Setup(true)), units.Path(), &clock);
        // Running and current: the state is read, and nothing is stopped.
        EXPECT_EQ(unchanged.EnsureSchedulerService(kSchedulerServiceName), kServiceRunning);
    }
    EXPECT_FALSE(runner.commands.join('|').contains("stop")) << runner.commands.join('|').toStdString();

    SystemdServiceSetup newCa = Setup(true);
    newCa.environment.insert("LDAPTLS_CACERT", "/etc/ok/new-ca.pem");
    auto backend = std::make_unique<SystemdServiceBackend>(newCa);
    EXPECT_FALSE(backend->IsCurrent(kSchedulerServiceName));
    ServiceControl control(std::move(backend), units.Path(), &clock);
    EXPECT_EQ(control.EnsureSchedulerService(kSchedulerServiceName), kServiceRunning);
    const QString commands = runner.commands.join('|');
    // The bar at the end proves that another command followed the stop.
    EXPECT_TRUE(commands.contains("systemctl stop --no-block OstrikKZTRService.service|")) << commands.toStdString();
    // This also fails when no start was issued: indexOf then gives -1, which is not above the
    // position of the stop.
    EXPECT_LT(commands.indexOf("systemctl stop"), commands.indexOf("systemctl start OstrikKZTRService.service"))
        << commands.toStdString();
    const QByteArray unit = ok::test::ReadFileBytes(units.FilePath("OstrikKZTRService.service"));
    EXPECT_TRUE(unit.contains("LDAPTLS_CACERT=/etc/ok/new-ca.pem")) << unit.toStdString();
    // The new console set only the CA. Values are merged one by one, so the time zone of the old
    // unit survives the rewrite.
    EXPECT_TRUE(unit.contains("TZ=UTC")) << unit.toStdString();
    // The control logs into the unit folder, so a missing log means that the replacement met no
    // error.
    EXPECT_FALSE(QFileInfo::exists(units.FilePath("serviceErrorLog.txt")));

    // A console whose program the service account could not run (root's build
    // folder) leaves the working unit alone.
    SystemdServiceSetup unreachable = Setup(true);
    unreachable.programFolder = "/root/build/bin";
    unreachable.canRun = [](const QString&, const QString&, QString*) { return false; };
    // The unit would differ in its program path, yet it counts as current: replacing it would swap
    // a working program for one the account cannot start.
    EXPECT_TRUE(SystemdServiceBackend(unreachable).IsCurrent(kSchedulerServiceName));
}

TEST_F(SystemdBackendTest, PathsAreQuotedAndSpecifiersEscaped)
{
    SystemdServiceSetup setup = Setup(false);
    setup.programFolder = "/opt/a\"b%c\\d";
    SystemdServiceBackend backend(setup);
    // Quote and backslash get a backslash, and % is doubled because systemd expands specifiers:
    // a"b%c\d becomes a\"b%%c\\d.
    EXPECT_TRUE(backend.UnitText().contains("ExecStart=\"/opt/a\\\"b%%c\\\\d/Tollwick\"\n"));
    // A line break in a path refuses the whole unit, unlike one in a variable, which drops only
    // that variable: the unit cannot do without its data root.
    setup.dataRoot = "/var/lib/a\nExecStartPre=/bin/sh";
    SystemdServiceBackend unsafe(setup);
    EXPECT_EQ(unsafe.UnitText(), QString());
    QString error;
    EXPECT_FALSE(unsafe.Register(kSchedulerServiceName, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(runner.commands.isEmpty());
    // The refusal came before the unit file was written.
    EXPECT_FALSE(unsafe.IsRegistered(kSchedulerServiceName));
}

TEST_F(SystemdBackendTest, RegisterCreatesTheUserHandsOverTheDataAndEnablesTheUnit)
{
    SystemdServiceBackend backend(Setup(true));
    QString error;
    ASSERT_TRUE(backend.Register(kSchedulerServiceName, &error)) << error.toStdString();
    // The account has to exist before data can be given to it. The reload comes before the enable,
    // so that the manager knows the new unit file.
    EXPECT_EQ(runner.commands, QStringList({"useradd --system --user-group --no-create-home --home-dir /nonexistent "
                                            "--shell /usr/sbin/nologin ostrikkztr",
                                            "systemctl daemon-reload", "systemctl enable OstrikKZTRService.service"}));
    EXPECT_EQ(handedOver, QStringList({"ostrikkztr /var/lib/ostrik"}));
    EXPECT_TRUE(backend.IsRegistered(kSchedulerServiceName));
    EXPECT_EQ(ok::test::ReadFileBytes(backend.UnitFilePath(kSchedulerServiceName)), backend.UnitText().toUtf8());
    // Each command must carry a time limit above zero.
    for (const qint64 bound : runner.bounds) EXPECT_GT(bound, 0);
}

TEST_F(SystemdBackendTest, TheProgramFolderIsNeverHandedToTheServiceUser)
{
    SystemdServiceSetup setup = Setup(true);
    // The slash at the end makes the two texts differ though they name one folder, so comparing
    // them as plain text would miss it. The refusal comes before the account is created.
    setup.dataRoot = setup.programFolder + "/";
    SystemdServiceBackend backend(setup);
    QString error;
    EXPECT_FALSE(backend.Register(kSchedulerServiceName, &error));
    EXPECT_TRUE(error.contains("OSTRIK_DATA_DIR"));
    EXPECT_TRUE(runner.commands.isEmpty());
    EXPECT_TRUE(handedOver.isEmpty());
}

TEST_F(SystemdBackendTest, AnExistingUserIsNotAddedAgain)
{
    userExists = true;
    SystemdServiceBackend backend(Setup(true));
    // The fixture reports the account as present, so registration goes straight on without
    // useradd.
    ASSERT_TRUE(backend.Register(kSchedulerServiceName, nullptr));
    EXPECT_FALSE(runner.commands.join('|').contains("useradd"));
}

TEST_F(SystemdBackendTest, UserScopeTalksToTheUserManager)
{
    SystemdServiceBackend backend(Setup(false));
    ASSERT_TRUE(backend.Register(kSchedulerServiceName, nullptr));
    ASSERT_TRUE(backend.RequestStart(kSchedulerServiceName, nullptr));
    ASSERT_TRUE(backend.RequestStop(kSchedulerServiceName, nullptr));
    ASSERT_TRUE(backend.Unregister(kSchedulerServiceName, nullptr));
    // There is no useradd in user scope, and each command carries --user. The stop uses --no-block
    // and returns at once; waiting for the end is left to the caller's status polls. The second
    // reload lets the manager drop the removed unit.
    EXPECT_EQ(runner.commands,
              QStringList({"systemctl --user daemon-reload", "systemctl --user enable OstrikKZTRService.service",
                           "systemctl --user start OstrikKZTRService.service",
                           "systemctl --user stop --no-block OstrikKZTRService.service",
                           "systemctl --user disable OstrikKZTRService.service", "systemctl --user daemon-reload"}));
    EXPECT_TRUE(handedOver.isEmpty());
    EXPECT_FALSE(backend.IsRegistered(kSchedulerServiceName));
}

TEST_F(SystemdBackendTest, StatusFromTheUnitsActiveState)
{
    SystemdServiceBackend backend(Setup(false));
    ServiceStatus status;
    ASSERT_TRUE(backend.QueryStatus(kSchedulerServiceName, &status, nullptr));
    // With no unit file the answer comes from the file's absence alone, so systemctl is not run.
    EXPECT_EQ(status.state, kServiceCannotOpen);  // no unit file: nothing asked
    EXPECT_TRUE(runner.commands.isEmpty());
    ASSERT_TRUE(backend.Register(kSchedulerServiceName, nullptr));
    const QString show =
        "systemctl --user show --property=LoadState,ActiveState,ExecMainStatus OstrikKZTRService.service";
    // A failed unit counts as stopped, so it can be started again. In the last case LoadState
    // decides over ActiveState: a unit systemd does not know cannot be opened, although it is also
    // called inactive.
    const std::pair<const char*, int> cases[] = {
        {"LoadState=loaded\nActiveState=active\nExecMainStatus=0\n", kServiceRunning},
        {"LoadState=loaded\nActiveState=inactive\n", kServiceStopped},
        {"LoadState=loaded\nActiveState=failed\nExecMainStatus=1\n", kServiceStopped},
        {"LoadState=loaded\nActiveState=activating\n", kServiceStartPending},
        {"LoadState=loaded\nActiveState=deactivating\n", kServiceStopPending},
        {"LoadState=loaded\nActiveState=reloading\n", kServiceOther},
        {"LoadState=not-found\nActiveState=inactive\n", kServiceCannotOpen},
    };
    for (const auto& [output, state] : cases) {
        runner.outputs[show] = output;
        ASSERT_TRUE(backend.QueryStatus(kSchedulerServiceName, &status, nullptr));
        EXPECT_EQ(status.state, state) << output;
    }
    // The table still holds the last case's output, so this shows that a nonzero exit code is an
    // error and the text beside it is not used as a state.
    runner.failing << show;
    QString error;
    EXPECT_FALSE(backend.QueryStatus(kSchedulerServiceName, &status, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace ok

namespace ok {
namespace {

TEST_F(SystemdBackendTest, OnlyTheSystemUnitsUserOwnsWhatTheConsoleWrites)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    uid_t uid = 0;
    gid_t gid = 0;
    // In user scope the console and the scheduler share one account, so there is no other owner to
    // name.
    EXPECT_FALSE(SystemdServiceBackend(Setup(false)).DataOwner(&uid, &gid));
    SystemdServiceSetup setup = Setup(true);
    setup.serviceUser = "nobody";
    ASSERT_TRUE(SystemdServiceBackend(setup).DataOwner(&uid, &gid));
    EXPECT_EQ(uid, nobody->pw_uid);
    EXPECT_EQ(gid, nobody->pw_gid);
}

TEST_F(SystemdBackendTest, OnlyTheSystemUnitHandsTheDataRootOver)
{
    SystemdServiceBackend user(Setup(false));
    // Nothing to do counts as success.
    EXPECT_TRUE(user.HandOverData(nullptr));
    EXPECT_TRUE(handedOver.isEmpty());
    SystemdServiceBackend system(Setup(true));
    EXPECT_TRUE(system.HandOverData(nullptr));
    EXPECT_EQ(handedOver, QStringList({"ostrikkztr /var/lib/ostrik"}));
}

// Files the hand-over passed over are said in the service error log.
TEST_F(SystemdBackendTest, FilesTheHandOverPassedOverAreLogged)
{
    // Reaches the backend through the fixture's hand-over function.
    handOverSkips = {"/var/lib/ostrik/info/SALES/AdsSetting/AdsSettingFile"};
    ServiceControl control(std::make_unique<SystemdServiceBackend>(Setup(true)), units.Path());
    // A skipped file does not make the hand-over fail; it only adds a line to the log.
    EXPECT_TRUE(control.HandOverDataRoot());
    EXPECT_EQ(ok::test::ReadFileBytes(control.ErrorLogPath()),
              (HandOverSkippedText(handOverSkips[0], "ostrikkztr") + "\n").toLocal8Bit());
    EXPECT_TRUE(HandOverSkippedText("/f", "u").contains("more than one link"));
}

// A system unit whose program lies in a folder closed to the service user
// (root's home) would fail at every start: it is not written.
TEST(ServiceUserCanRun, AProgramBehindAClosedFolderIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (::getpwnam("nobody") == nullptr) GTEST_SKIP() << "no user nobody";
    ok::test::TempDir top;
    ASSERT_TRUE(ok::test::WriteFileBytes(top.FilePath("closed/Tollwick"), "x"));
    ASSERT_TRUE(ok::test::WriteFileBytes(top.FilePath("open/Tollwick"), "x"));
    const auto mode = [&](const char* relative, mode_t value) {
        return ::chmod(top.FilePath(relative).toLocal8Bit().constData(), value) == 0;
    };
    // Passing through a folder needs its execute bit only, so 0711 on the top folder is enough for
    // nobody. The closed folder has 0700 and blocks the way, although the program in it is 0755.
    ASSERT_TRUE(mode("", 0711) && mode("closed", 0700) && mode("closed/Tollwick", 0755) && mode("open", 0755) &&
                mode("open/Tollwick", 0755));
    QString error;
    EXPECT_FALSE(ServiceUserCanRun("nobody", top.FilePath("closed/Tollwick"), &error));
    EXPECT_TRUE(error.contains("/opt/OstrikKestrana")) << error.toStdString();
    EXPECT_TRUE(ServiceUserCanRun("nobody", top.FilePath("open/Tollwick"), &error)) << error.toStdString();
    // Now the way is open but the file itself has no execute bit for others, which must be refused
    // as well.
    ASSERT_TRUE(mode("open/Tollwick", 0700));
    EXPECT_FALSE(ServiceUserCanRun("nobody", top.FilePath("open/Tollwick"), &error));
}

// Changes owners for real: only as root.
TEST(HandOverTreeToUser, EverythingBelowChangesOwnerAndLinksAreNotFollowed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    ok::test::TempDir outside;
    ok::test::TempDir root;
    ASSERT_TRUE(ok::test::WriteFileBytes(root.FilePath("info/SALES/AdsSetting/AdsSettingFile"), "x"));
    ASSERT_TRUE(ok::test::WriteFileBytes(outside.FilePath("keep"), "x"));
    // The link lies inside the tree and its target outside, so following it would give away a file
    // that is not part of the data.
    ASSERT_EQ(::symlink(outside.FilePath("keep").toLocal8Bit().constData(),
                        root.FilePath("info/link").toLocal8Bit().constData()),
              0);
    QString error;
    ASSERT_TRUE(HandOverTreeToUser("nobody", root.Path(), &error)) << error.toStdString();
    for (const char* relative : {"", "info", "info/SALES/AdsSetting/AdsSettingFile", "info/link"}) {
        struct stat info {};
        // lstat looks at the link itself: the link changes owner like other entries, while its
        // target must stay root's, as checked below.
        ASSERT_EQ(::lstat(root.FilePath(relative).toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_uid, nobody->pw_uid) << relative;
    }
    struct stat kept {};
    ASSERT_EQ(::lstat(outside.FilePath("keep").toLocal8Bit().constData(), &kept), 0);
    EXPECT_EQ(kept.st_uid, 0u);
    // getpwnam may reuse its result for a later lookup, so other accounts belong here, after the
    // last use of `nobody`.
    EXPECT_FALSE(HandOverTreeToUser("no-such-user-okztr", root.Path(), &error));

    // A file with a second name outside (a hard link) is passed over and named.
    ASSERT_TRUE(ok::test::WriteFileBytes(outside.FilePath("shadow"), "root's"));
    const QString linked = root.FilePath("info/SALES/linked");
    // Both names share one inode, so changing the owner through the inner name would change the
    // outer file too. link() works only within one file system, so both temporary folders have to
    // lie on the same one.
    ASSERT_EQ(::link(outside.FilePath("shadow").toLocal8Bit().constData(), linked.toLocal8Bit().constData()), 0);
    QStringList skipped;
    // Passing a file over is still success; the caller learns of it only through the list.
    ASSERT_TRUE(HandOverTreeToUser("nobody", root.Path(), &error, &skipped)) << error.toStdString();
    EXPECT_EQ(skipped, QStringList{linked});
    struct stat shadow {};
    ASSERT_EQ(::lstat(outside.FilePath("shadow").toLocal8Bit().constData(), &shadow), 0);
    EXPECT_EQ(shadow.st_uid, 0u);

    // A data root behind a folder the account cannot pass is refused, unchanged.
    ASSERT_TRUE(ok::test::WriteFileBytes(outside.FilePath("closed/data/file"), "x"));
    // Only the owner, root, may pass this folder, so nobody could not use the data even if it
    // owned it.
    ASSERT_TRUE(QFile::setPermissions(outside.FilePath("closed"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(HandOverTreeToUser("nobody", outside.FilePath("closed/data"), &error));
    EXPECT_TRUE(error.contains("cannot reach")) << error.toStdString();
    struct stat unchanged {};
    ASSERT_EQ(::lstat(outside.FilePath("closed/data/file").toLocal8Bit().constData(), &unchanged), 0);
    EXPECT_EQ(unchanged.st_uid, 0u);
}

// An entry swapped while the hand-over walks (a folder exchanged, again and
// again, with a hard link to root's file outside): whatever each name is when
// it is looked at, the file outside is never given away.
TEST(HandOverTreeToUser, AnEntrySwappedForAHardLinkMeanwhileIsNotGivenAway)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (::getpwnam("nobody") == nullptr) GTEST_SKIP() << "no user nobody";
    ok::test::TempDir outside;
    ok::test::TempDir root;
    const QString victim = outside.FilePath("victim");
    ASSERT_TRUE(ok::test::WriteFileBytes(victim, "root's"));
    ASSERT_TRUE(QDir().mkpath(root.FilePath("entry")));
    // `spare` is a second name for the victim, which therefore has two links while the walk runs.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(root.FilePath("spare")).constData()), 0);
    const FileDescriptor folder(::open(QFile::encodeName(root.Path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.IsOpen());
    std::atomic<bool> stop{false};
    // RENAME_EXCHANGE swaps both names in one step, so neither is ever missing. The walk may find
    // a folder or the linked file under a name, but it has no absent entry to fail on.
    std::thread swapper([&] {
        while (!stop) ::renameat2(folder.Get(), "entry", folder.Get(), "spare", RENAME_EXCHANGE);
    });
    // A failed lstat gives -1, which is not 0, so it ends the loop and fails the last check
    // instead of passing as root.
    const auto owner = [&] {
        struct stat info {};
        return ::lstat(QFile::encodeName(victim).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
    };
    QElapsedTimer timer;
    timer.start();
    QString error;
    bool handedOver = true;
    // Repeats the hand-over for up to three seconds to meet many timings, and stops early at a
    // failure or a changed owner.
    while (handedOver && owner() == 0 && timer.elapsed() < 3000)
        handedOver = HandOverTreeToUser("nobody", root.Path(), &error);
    stop = true;
    // Joined before the results are checked. Destroying a thread that is still joinable ends the
    // whole program, so no ASSERT may stand between its start and this line.
    swapper.join();
    EXPECT_TRUE(handedOver) << error.toStdString();
    EXPECT_EQ(owner(), 0u);
}

// A tree too deep for the descriptors left is a failure, never a hand-over
// that quietly skips what lies inside.
TEST(HandOverTreeToUser, ATreeThatCannotBeWalkedWholeIsAFailure)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (::getpwnam("nobody") == nullptr) GTEST_SKIP() << "no user nobody";
    ok::test::TempDir root;
    QString deep = QStringLiteral("d");
    // Makes 41 nested folders, far more than the descriptors left free below.
    for (int i = 0; i < 40; ++i) deep += QStringLiteral("/d");
    ASSERT_TRUE(ok::test::WriteFileBytes(root.FilePath(deep + "/file"), "x"));
    int highest = 0;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        highest = std::max(highest, fd.toInt());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // The limit is one above the highest number allowed, not a count of open files. If 12 is the
    // highest in use, the limit becomes 13 and new files can only fill gaps below it.
    low.rlim_cur = rlim_t(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every free descriptor taken but a few: the walk runs out a few levels down.
    std::vector<FileDescriptor> taken;
    for (FileDescriptor fd(::open("/dev/null", O_RDONLY | O_CLOEXEC)); fd.IsOpen();
         fd = FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC))) {
        taken.push_back(std::move(fd));
    }
    // The dropped elements close their files, which frees six descriptors for the walk, or fewer
    // if fewer had been taken.
    taken.resize(taken.size() > 6 ? taken.size() - 6 : 0);
    QString error;
    const bool handedOver = HandOverTreeToUser("nobody", root.Path(), &error);
    // The descriptors and the limit are restored before the result is checked, so that a failure
    // here does not leave later tests unable to open files.
    taken.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(handedOver);
    EXPECT_TRUE(error.contains("cannot be given to")) << error.toStdString();
}
}  // namespace
}  // namespace ok

namespace ok {
namespace {

// The scheduler started once under systemd with the unit's own sandbox: it
// must come up and take its lock in the data root. Only where systemd runs.
TEST(SystemdSandbox, TheSchedulerRunsUnderTheUnitsHardening)
{
    if (!QFileInfo::exists("/run/systemd/system")) GTEST_SKIP() << "systemd does not run here";
    // Root uses the system manager and runs the scheduler as nobody; other users go through their
    // own manager.
    const bool system = ::geteuid() == 0;
    const passwd* nobody = ::getpwnam("nobody");
    if (system && nobody == nullptr) GTEST_SKIP() << "no user nobody";
    ok::test::TempDir data;
    if (system) {
        // The scheduler will run as nobody and has to create its lock file in this folder.
        ASSERT_EQ(::chown(data.Path().toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const QString program = ok::test::BuiltProgramFolder() + "/Tollwick";
    // A build folder closed to nobody says nothing about the sandbox, so the test is skipped
    // instead of failing.
    if (system && !ServiceUserCanRun("nobody", program, nullptr)) GTEST_SKIP() << "nobody cannot reach the build";
    // The process id keeps test runs at the same time from using one unit name.
    const QString unit = QStringLiteral("okztr-sandbox-test-%1").arg(::getpid());
    QStringList arguments;
    if (!system) arguments << "--user";
    // --collect unloads the unit after it ends, even if it failed, so no failed unit stays behind.
    arguments << "--unit=" + unit << "--collect"
              << "--setenv=OSTRIK_DATA_DIR=" + data.Path();
    if (system)
        arguments << "--uid=nobody"
                  << "--gid=" + QString::number(nobody->pw_gid);
    // Uses the same options as the real unit. Passing program and data folder leaves PrivateTmp
    // out when one of them lies in a temporary folder, where the scheduler could not see it.
    for (const QString& line : UnitHardening(system, data.Path(), {program, data.Path()})) {
        // The quotes belong to the unit file syntax; here each property is one argument, so
        // ReadWritePaths="/x" is passed as ReadWritePaths=/x.
        arguments << "--property=" + QString(line).remove('"');
    }
    arguments << program;
    QProcess run;
    run.start("systemd-run", arguments);
    // Waits for systemd-run only, which returns once the unit is started; the scheduler goes on
    // running.
    ASSERT_TRUE(run.waitForFinished(30000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QElapsedTimer timer;
    timer.start();
    pid_t holder = 0;
    // A successful start does not prove that the scheduler works, so the lock is polled each 100
    // ms for up to ten seconds. Zero means that no process holds it yet.
    while ((holder = SingleInstanceLock::HolderOf(data.FilePath("Tollwick.lock"))) == 0 && timer.elapsed() < 10000) {
        QThread::msleep(100);
    }
    QStringList stop;
    if (!system) stop << "--user";
    // Stopped before the result is checked, so the unit does not go on running when the lock was
    // never taken.
    QProcess::execute("systemctl", stop << "stop" << unit + ".service");
    EXPECT_NE(holder, 0) << "the scheduler did not take its lock under the sandbox";
}

}  // namespace
}  // namespace ok
