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
