// Runs the real scheduler program on a temporary data root against the test
// domain controller.

#include "TollwickTestDoubles.h"

#include "Tollwick/TollwickApp.h"
#include "platform/Folders.h"
#include "platform/TimeTexts.h"
#include "smoke/SmokeSupport.h"
#include "support/DirectoryTrouble.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <sys/stat.h>

namespace ok::tollwick {
namespace {

using namespace ok::test;

QString ProgramPath()
{
    const QString folder = qEnvironmentVariable("OK_PROGRAM_DIR");
    if (!folder.isEmpty()) return JoinPath(folder, QStringLiteral("Tollwick"));
    return QStringLiteral(OK_TOLLWICK_PROGRAM);
}

// Every file under ROOT with its size and change time.
QStringList Snapshot(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << info.filePath() + ' ' + QString::number(info.size()) + ' ' +
                       QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

class Scheduler : public TestProcess {
public:
    Scheduler(const QString& dataRoot, const QString& caFile, bool verbose = true)
        : TestProcess(ProgramPath(), verbose ? QStringList{"--verbose"} : QStringList{},
                      {{"OSTRIK_DATA_DIR", dataRoot},
                       {"OK_TOLLWICK_PERIODS_MS", "300,500,500"},
                       {"LDAPTLS_CACERT", caFile},
                       {"LANG", "de_DE.UTF-8"}})
    {}  // the log dates stay English
    // Waits until stderr holds every line of WANTED.
    bool WaitFor(const QStringList& wanted, int timeoutMs)
    {
        return WaitForOutput(
            [&](const QString& trace) {
                for (const QString& w : wanted)
                    if (!trace.contains(w)) return false;
                return true;
            },
            timeoutMs);
    }
};

TEST(TollwickProgramTest, VisitsTheDomainRefusesASecondInstanceAndStopsOnSigterm)
{
    const SambaFixture& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    TempDir root;

    DomainFiles good = MakeDomain(root.Path(), "OKTEST.LAN");
    good.WriteAccount(dc.adminUser, dc.adminPassword, dc.host);
    good.WriteSwitch("1");
    // An alert time never reached: the visit goes through every check and stops
    // before the alert run, whatever that run would do.
    good.WriteNotification(SimpleNotification("24", "00"));
    // A wrong password: tried once, then left alone for the day.
    DomainFiles wrong = MakeDomain(root.Path(), "WRONG");
    wrong.WriteAccount(dc.adminUser, dc.adminPassword + "x", dc.host);
    wrong.WriteSwitch("1");
    wrong.WriteNotification(SimpleNotification("00", "00"));

    Scheduler first(root.Path(), dc.caFile);
    ASSERT_TRUE(first.Start()) << ProgramPath().toStdString() << ": " << first.process.errorString().toStdString();
    const QString visited = "visit \"OKTEST.LAN\": connected; alert time not reached";
    const QString refused = "visit \"WRONG\": account test failed: invalid credentials";
    const QString notRetried = "visit \"WRONG\": stored account was refused; not tried again";
    ASSERT_TRUE(first.WaitFor({visited, refused, notRetried}, 60000)) << first.output.toStdString();
    EXPECT_EQ(first.output.count(refused), 1);
    EXPECT_EQ(first.output.count(dc.adminPassword), 0);

    const QByteArray alertLog = ReadFileBytes(JoinPath({root.Path(), "Temp Data", "OKZTR Backup", "OKZEAlertlogfile"}));
    EXPECT_EQ(alertLog, Utf16LeBytes(FormatLogDate(QDate::currentDate()) + "\n"));

    // A second scheduler on the same data root ends at once, touching nothing.
    const QStringList before = Snapshot(root.Path());
    Scheduler second(root.Path(), dc.caFile);
    ASSERT_TRUE(second.Start()) << second.process.errorString().toStdString();
    ASSERT_TRUE(second.process.waitForFinished(10000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.process.readAllStandardError().isEmpty());
    EXPECT_EQ(Snapshot(root.Path()), before);

    // A data root the scheduler has to create is owner-only.
    const QString fresh = JoinPath(root.Path(), "fresh");
    Scheduler third(fresh, dc.caFile);
    ASSERT_TRUE(third.Start());
    ASSERT_TRUE(third.WaitFor({"started on"}, 30000)) << third.output.toStdString();
    EXPECT_EQ(QFileInfo(fresh).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    third.process.kill();

    // A scheduler that has already ended has process id 0, and kill(0, ...)
    // would signal the whole process group.
    ASSERT_EQ(first.process.state(), QProcess::Running) << first.output.toStdString();
    ASSERT_GT(first.process.processId(), 0);
    ::kill(static_cast<pid_t>(first.process.processId()), SIGTERM);
    ASSERT_TRUE(first.process.waitForFinished(15000));
    EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process.exitCode(), 0);
}

// FIFOs planted at both run logs and at one domain's settings files stop
// nothing: each reads as a file that cannot be read, the other domains are
// visited, and SIGTERM still ends the scheduler.
TEST(TollwickProgramTest, FifosAtTheRunLogsAndAtOneDomainsSettingsStopNoOtherDomain)
{
    const SambaFixture& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    TempDir root;
    const auto fifo = [](const QString& path) {
        return MakeOwnerOnlyFolder(QFileInfo(path).absolutePath()) &&
               ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    const QString backup = JoinPath({root.Path(), "Temp Data", "OKZTR Backup"});
    ASSERT_TRUE(fifo(JoinPath(backup, "OKZEAlertlogfile")));
    ASSERT_TRUE(fifo(JoinPath(backup, "OKZESchlogfile")));
    // Visited first (the folders are visited in name order).
    const DomainFiles noAccount = MakeDomain(root.Path(), "AAA");
    ASSERT_TRUE(fifo(AdsSettingFilePath(noAccount.folder)));
    DomainFiles noSettings = MakeDomain(root.Path(), "AAB");
    noSettings.WriteAccount(dc.adminUser, dc.adminPassword, dc.host);
    noSettings.WriteSwitch("1");
    ASSERT_TRUE(fifo(NotificationFilePath(noSettings.folder)));
    DomainFiles good = MakeDomain(root.Path(), "OKTEST.LAN");
    good.WriteAccount(dc.adminUser, dc.adminPassword, dc.host);
    good.WriteSwitch("1");
    good.WriteNotification(SimpleNotification("24", "00"));

    Scheduler scheduler(root.Path(), dc.caFile);
    ASSERT_TRUE(scheduler.Start());
    ASSERT_TRUE(scheduler.WaitFor(
        {"visit \"AAA\": no connection settings", "visit \"OKTEST.LAN\": connected; alert time not reached"}, 60000))
        << scheduler.output.toStdString();
    // Settings that are there but cannot be read: said, and the visit goes on to the next domain.
    EXPECT_TRUE(scheduler.output.contains("\"AAB\"")) << scheduler.output.toStdString();
    ASSERT_EQ(scheduler.process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(scheduler.process.processId()), SIGTERM);
    ASSERT_TRUE(scheduler.process.waitForFinished(15000));
    EXPECT_EQ(scheduler.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(scheduler.process.exitCode(), 0);
}

// A server that answers StartTLS and then drips its handshake a byte a second
// holds the visit only for the start's one deadline: the next domain is
// visited, and the warning says the TLS start did not finish in time.
TEST(TollwickProgramTest, ADrippingHandshakeEndsAtTheDeadlineAndTheNextDomainIsVisited)
{
    const SambaFixture& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    TcpProxy dripping(dc.host, 389, {.dripMs = 1000, .dripAfterReplies = 1});
    ASSERT_NE(dripping.Port(), 0);
    TempDir root;
    // Visited first (the folders are visited in name order).
    for (const auto& [name, server] : {std::pair{"AAA", dripping.Address()}, std::pair{"OKTEST.LAN", dc.host}}) {
        DomainFiles domain = MakeDomain(root.Path(), name);
        domain.WriteAccount(dc.adminUpn, dc.adminPassword, server);
        domain.WriteSwitch("1");
        domain.WriteNotification(SimpleNotification("24", "00"));
    }

    Scheduler scheduler(root.Path(), dc.caFile);
    ASSERT_TRUE(scheduler.Start());
    // Within the deadline (10 s) and the start, where the drip alone would
    // hold the visit for a minute.
    const QString warning = QStringLiteral(
                                "warning: domain \"AAA\": the account test of the stored directory "
                                "account failed: server \"%1\" did not finish the TLS start in time")
                                .arg(dripping.Address());
    ASSERT_TRUE(scheduler.WaitFor({warning, "visit \"OKTEST.LAN\": connected; alert time not reached"}, 30000))
        << scheduler.output.toStdString();
    EXPECT_FALSE(scheduler.output.contains("not trusted")) << scheduler.output.toStdString();
    EXPECT_FALSE(scheduler.output.contains("could not be examined")) << scheduler.output.toStdString();
    EXPECT_TRUE(dripping.Log().contains("connection 1 drips")) << dripping.Log().toStdString();
    EXPECT_TRUE(scheduler.Terminate());
}

// Without -v the journal still tells why each domain's account test failed,
// once a day, naming the domain and the server and never the password.
TEST(TollwickProgramTest, EachFailedAccountTestIsAWarningByItsCauseWithoutVerbose)
{
    const SambaFixture& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    TcpProxy otherName(dc.host, 389, {.listenHost = UnnamedLoopbackAddress()});
    LdapWithoutTls withoutTls;
    ASSERT_NE(otherName.Port(), 0);
    ASSERT_NE(withoutTls.Port(), 0);

    struct Case {
        QString domain;
        QString server;
        QString password;
        QString says;
        bool otherCa;  // the scheduler trusts a CA that did not sign the DC's certificate
    } cases[] = {
        {"REFUSED", dc.host, Unique("wrong-"), "refused the user name or password", false},
        {"UNREACHABLE", dc.host + ":1", dc.adminPassword, "could not be reached", false},
        {"OTHERNAME", otherName.Address(), dc.adminPassword, "made out for another host name", false},
        {"NOTLS", withoutTls.Address(), dc.adminPassword, "refused a TLS session", false},
        {"UNTRUSTED", dc.host, dc.adminPassword, "is not trusted", true},
    };
    TempDir trusting;
    TempDir distrusting;
    for (const Case& c : cases) {
        DomainFiles d = MakeDomain(c.otherCa ? distrusting.Path() : trusting.Path(), c.domain);
        d.WriteAccount(dc.adminUpn, c.password, c.server);
        d.WriteSwitch("1");
        d.WriteNotification(SimpleNotification("24", "00"));
    }
    Scheduler first(trusting.Path(), dc.caFile, false);
    Scheduler second(distrusting.Path(), OtherCaFile(), false);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    for (const Case& c : cases) {
        Scheduler& scheduler = c.otherCa ? second : first;
        const QString line = QStringLiteral("warning: domain \"%1\": ").arg(c.domain);
        ASSERT_TRUE(scheduler.WaitFor({line}, 60000)) << scheduler.output.toStdString();
    }
    // Some more visits: still one line per domain.
    first.WaitForOutput([](const QString&) { return false; }, 3000);
    for (const Case& c : cases) {
        const Scheduler& scheduler = c.otherCa ? second : first;
        const QStringList lines = scheduler.output.split('\n').filter(QStringLiteral("\"%1\"").arg(c.domain));
        ASSERT_EQ(lines.size(), 1) << scheduler.output.toStdString();
        // Not the journal: the line begins with the local date and time.
        EXPECT_TRUE(
            lines[0].contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Tollwick: warning: ")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.says)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains("\"" + c.server + "\"")) << lines[0].toStdString();
        EXPECT_FALSE(scheduler.output.contains(c.password));
    }
    EXPECT_TRUE(first.Terminate());
    EXPECT_TRUE(second.Terminate());
}

}  // namespace
}  // namespace ok::tollwick
