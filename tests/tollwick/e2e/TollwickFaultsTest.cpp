// The real scheduler program under faults of its peers and hostile directory
// data: the test SMTP server and the test domain controller are reached
// through a proxy that refuses, slows down or cuts connections.

#include "tollwick/alert/AlertRunTestKit.h"
#include "tollwick/e2e/TollwickProgram.h"
#include "tollwick/reports/MimeParts.h"

#include "support/Fixtures.h"
#include "support/TcpProxy.h"
#include "support/TestFiles.h"
#include "platform/Folders.h"
#include "platform/TimeTexts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace ok::test {
namespace {

constexpr qint64 kMinute = 60, kDay = 86400;
constexpr int kDomainDays = 42;
constexpr int kWaitMs = 60000;

QString NewTag(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(QDateTime::currentMSecsSinceEpoch() % 10000000);
}

// Users in a new OU, each password expiring TO_EXPIRY seconds from NOW under
// the domain's own maximum age (42 days, as the directory tests keep it; no
// password policy is applied, so tests that read the whole domain meanwhile
// never see a user between its creation and its policy). Returns the OU's DN
// (empty on failure).
QString AddExpiringUsers(const SambaFixture& dc, const QString& tag, const QDateTime& now, std::vector<TestUser> users,
                         qint64 toExpiry)
{
    const QString ou = dc.AddOu(dc.baseDn, tag);
    if (ou.isEmpty()) return {};
    for (TestUser& u : users) {
        u.ou = ou;
        u.pwdLastSet = FileTimeOf(now.addSecs(toExpiry).addDays(-kDomainDays));
    }
    if (!dc.AddUsers(users)) return {};
    return ou;
}

// Many users, so that the user query's reply is far longer than a
// connection's set-up, the bind and the account test together.
QString AddManyExpiringUsers(const SambaFixture& dc, const QString& tag, const QDateTime& now)
{
    std::vector<TestUser> users;
    for (int i = 0; i < 150; ++i) {
        TestUser u;
        u.name = tag + QString::number(i);
        u.mail = u.name + "@oktest.lan";
        users.push_back(u);
    }
    return AddExpiringUsers(dc, tag, now, users, 30 * kDay);
}

// Waits until the proxy's log holds LINE.
bool WaitForProxyLog(TcpProxy& proxy, const QString& line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!proxy.Log().contains(line)) {
        if (timer.elapsed() > timeoutMs) return false;
    }
    return true;
}

// SIGTERM to the program; how long it took to end in order (-1 when it did
// not end by itself with exit status 0 within 15 s, or only by the last resort
// of its stop bound).
qint64 TimedStop(TollwickProgram& program)
{
    QElapsedTimer timer;
    timer.start();
    const bool ended = program.Stop();
    const qint64 took = timer.elapsed();
    return ended && program.output.endsWith("Tollwick: stopped\n") ? took : -1;
}

// The warnings (journal lines without -v) in OUTPUT, one a line.
std::string Warnings(const QString& output)
{
    QStringList warnings;
    for (const QString& line : output.split('\n'))
        if (line.startsWith("Tollwick: warning:")) warnings << line;
    return warnings.join('\n').toStdString();
}

QByteArray AlertLogBytes(const QString& root)
{
    return ReadFileBytes(JoinPath({root, "Temp Data", "OKZTR Backup", "OKZEAlertlogfile"}));
}

// A file that must never leave the machine.
class SecretFile {
public:
    explicit SecretFile(const QString& path) : m_path(path)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write("SECRET-" + path.toUtf8());
    }
    ~SecretFile() { QFile::remove(m_path); }
    const QString& Path() const { return m_path; }

private:
    QString m_path;
};

// A user whose directory name holds line feeds and "@" lines around a local
// path is reminded while the SMTP server refuses the first connection: the
// mail program takes over, and the reminder carries the name's text and no
// attachment.
TEST(TollwickFaults, DirectoryNameCannotAttachALocalFileThroughTheMailProgram)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());

    const QString tag = NewTag("inj");
    const SecretFile secret(QStringLiteral("/tmp/") + tag + QStringLiteral("s"));
    const QString name = tag + "x\n@\n" + secret.Path() + "\n@\ny";
    const QString mail = tag + "u@oktest.lan";
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    TestUser user;
    user.name = name;
    user.mail = mail;
    user.attributes.insert("sAMAccountName", {tag + "u"});
    user.attributes.insert("userPrincipalName", {tag + "u@oktest.lan"});
    const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy proxy(smtp.host, smtp.starttlsPort, {.refuseFirst = 1});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    AlertDomainSetup setup;
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dc.host};
    UseFixtureMailAndRules(&setup, smtp, tag + "admins@oktest.lan", OuScope::Selected({tag}, {ou}), now.toString("HH"),
                           now.toString("mm"));
    setup.email->m_strPort = QString::number(proxy.Port());
    setup.notification.m_strNotifyAdmin = "No";  // the reminder is the first mail
    ASSERT_FALSE(WriteAlertDomain(root.Path(), setup).isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(program.Start());
    const StoredMails got = smtp.WaitForMessages(1, kWaitMs, mail);
    ASSERT_TRUE(got) << program.output.toStdString() << proxy.Log().toStdString();
    EXPECT_TRUE(proxy.Log().contains("connection 1 refused"));
    const ParsedMail reminder = ParseMail(got[0].raw);
    EXPECT_TRUE(reminder.attachments.isEmpty());
    EXPECT_FALSE(got[0].raw.contains("SECRET-"));
    EXPECT_TRUE(reminder.text.contains("Hi " + tag + "x")) << reminder.text.toStdString();
    EXPECT_TRUE(reminder.text.contains(secret.Path() + "\r\n@\r\ny") ||
                reminder.text.contains(secret.Path() + "\n@\ny"))
        << reminder.text.toStdString();
    program.Stop();
    dc.DeleteSubtree(ou);
}

// The directory connection is cut in the middle of the alert run's user
// query: the scheduler lives on, records nothing for the domain, and the next
// visit runs the alert.
TEST(TollwickFaults, ADroppedDirectoryConnectionIsAnErrorNotADeath)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());

    const QString tag = NewTag("cut");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const QString ou = AddManyExpiringUsers(dc, tag, now);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy proxy(dc.host, 389, {.cutAfterBytes = 30000, .cutTimes = 1});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    AlertDomainSetup setup;
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, proxy.Address()};
    UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), now.toString("HH"),
                           now.toString("mm"));
    setup.notification.m_strNotifyUsers = "No";
    const QString F = WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(F.isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(program.Start());
    const QString visit = "visit \"" + F + "\": ";
    ASSERT_TRUE(program.WaitForTrace(visit + "alert run failed; not recorded", 1, kWaitMs))
        << program.output.toStdString() << proxy.Log().toStdString();
    EXPECT_TRUE(proxy.Log().contains(" cut"));
    ASSERT_TRUE(program.WaitForTrace(visit + "connected; alerted today", 1, kWaitMs))
        << program.output.toStdString() << proxy.Log().toStdString();
    EXPECT_EQ(program.output.count(visit + "connected; running the alert"), 2);
    const StoredMails report = smtp.WaitForMessages(1, kWaitMs, admins);
    ASSERT_TRUE(report);
    EXPECT_EQ(report.size(), 1u);
    EXPECT_EQ(ReadFileBytes(JoinPath({root.Path(), "Temp Data", "OKZTR Backup", "OKZEAlertlogfile"})),
              Utf16LeBytes(FormatLogDate(now.date()) + "\n" + F + "\n"));
    EXPECT_TRUE(program.Stop()) << program.output.toStdString();
    dc.DeleteSubtree(ou);
}

// The SMTP server cannot be reached at alert time: not one mail of the run
// goes out, so the run is not recorded, the administrator is warned, and the
// next visit sends everything once.
TEST(TollwickFaults, AnAlertRunWhoseEveryMailFailedRunsAgain)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());

    const QString tag = NewTag("smtp");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    TestUser user;
    user.name = tag + "u";
    user.mail = tag + "u@oktest.lan";
    const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    // The report, the reminder and the status report, each tried directly
    // and then by the mail program: six connections refused.
    TcpProxy proxy(smtp.host, smtp.starttlsPort, {.refuseFirst = 6});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    AlertDomainSetup setup;
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dc.host};
    UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), now.toString("HH"),
                           now.toString("mm"));
    setup.email->m_strPort = QString::number(proxy.Port());
    const QString F = WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(F.isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(program.Start());
    const QString visit = "visit \"" + F + "\": ";
    ASSERT_TRUE(program.WaitForTrace(visit + "connected; alerted today", 1, kWaitMs))
        << program.output.toStdString() << proxy.Log().toStdString();
    EXPECT_EQ(program.output.count(visit + "alert run failed; not recorded"), 1) << program.output.toStdString();
    EXPECT_EQ(program.output.count("warning: domain \"" + F + "\", alert: 3 of 3 mails were not accepted"), 1)
        << program.output.toStdString();
    EXPECT_TRUE(proxy.Log().contains("connection 6 refused"));
    ASSERT_TRUE(smtp.WaitForMessages(2, kWaitMs, admins));
    EXPECT_EQ(smtp.Messages(user.mail).size(), 1u);
    EXPECT_EQ(smtp.Messages(admins).size(), 2u);
    EXPECT_TRUE(program.Stop()) << program.output.toStdString();
    dc.DeleteSubtree(ou);
}

// A stop while the directory holds back the rest of its reply to the alert
// run's user query (a wait the operation timeout alone would end after two
// minutes): the scheduler ends within 10 s, records nothing and sends
// nothing; started again, it runs the alert.
TEST(TollwickFaults, AStopDuringAHeldDirectoryReplyEndsAtOnceAndTheNextStartRuns)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());

    const QString tag = NewTag("hold");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    const QString ou = AddManyExpiringUsers(dc, tag, now);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy proxy(dc.host, 389, {.cutTimes = 1, .holdAfterBytes = 30000});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    AlertDomainSetup setup;
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, proxy.Address()};
    UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), now.toString("HH"),
                           now.toString("mm"));
    setup.notification.m_strNotifyUsers = "No";
    const QString F = WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(F.isEmpty());
    const QString visit = "visit \"" + F + "\": ";

    {
        TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitForTrace(visit + "connected; running the alert", 1, kWaitMs))
            << program.output.toStdString();
        ASSERT_TRUE(WaitForProxyLog(proxy, " held", kWaitMs)) << program.output.toStdString();
        const qint64 took = TimedStop(program);
        EXPECT_GE(took, 0) << program.output.toStdString();
        EXPECT_LE(took, 10000) << program.output.toStdString();
        EXPECT_TRUE(program.output.contains(visit + "alert run failed; not recorded")) << program.output.toStdString();
        // The query the stop cut is no failure to warn of.
        EXPECT_EQ(Warnings(program.output), "");
    }
    EXPECT_EQ(AlertLogBytes(root.Path()), Utf16LeBytes(FormatLogDate(now.date()) + "\n"));
    EXPECT_TRUE(smtp.Messages(admins).empty());

    TollwickProgram again(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(again.Start());
    ASSERT_TRUE(again.WaitForTrace(visit + "connected; alerted today", 1, kWaitMs)) << again.output.toStdString();
    ASSERT_TRUE(smtp.WaitForMessages(1, kWaitMs, admins));
    EXPECT_EQ(smtp.Messages(admins).size(), 1u);
    EXPECT_EQ(AlertLogBytes(root.Path()), Utf16LeBytes(FormatLogDate(now.date()) + "\n" + F + "\n"));
    EXPECT_TRUE(again.Stop()) << again.output.toStdString();
    dc.DeleteSubtree(ou);
}

// A stop while the SMTP server holds back its greeting, once in the
// scheduler's own send and once in the mail program's (the direct send
// refused first): the scheduler ends within 10 s, the mail program with it,
// and the run is not recorded.
TEST(TollwickFaults, AStopDuringAHeldMailReplyEndsAtOnceWithTheMailProgram)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());

    struct Case {
        const char* sender;
        int refusedFirst;
    };
    for (const Case& c : {Case{"the scheduler", 0}, Case{"the mail program", 1}}) {
        SCOPED_TRACE(c.sender);
        const QString tag = NewTag("mhold");
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        TestUser user;
        user.name = tag + "u";
        user.mail = tag + "u@oktest.lan";
        const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
        ASSERT_FALSE(ou.isEmpty());

        TcpProxy proxy(smtp.host, smtp.starttlsPort,
                       {.refuseFirst = c.refusedFirst, .cutTimes = 1, .holdAfterBytes = 0});
        ASSERT_NE(proxy.Port(), 0);
        TempDir root;
        const QString admins = tag + "admins@oktest.lan";
        AlertDomainSetup setup;
        setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dc.host};
        UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), now.toString("HH"),
                               now.toString("mm"));
        setup.email->m_strPort = QString::number(proxy.Port());
        ASSERT_FALSE(WriteAlertDomain(root.Path(), setup).isEmpty());

        TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(program.Start());
        const QString held = QStringLiteral("connection %1 held").arg(c.refusedFirst + 1);
        ASSERT_TRUE(program.WaitForTrace("connected; running the alert", 1, kWaitMs)) << program.output.toStdString();
        ASSERT_TRUE(WaitForProxyLog(proxy, held, kWaitMs)) << program.output.toStdString() << proxy.Log().toStdString();
        const qint64 took = TimedStop(program);
        EXPECT_GE(took, 0) << program.output.toStdString();
        EXPECT_LE(took, 10000) << program.output.toStdString();
        EXPECT_EQ(Warnings(program.output), "");
        // Whoever held the connection has closed it: the mail program ended too.
        EXPECT_TRUE(
            WaitForProxyLog(proxy, QStringLiteral("connection %1 closed by the client").arg(c.refusedFirst + 1), 5000))
            << proxy.Log().toStdString();
        EXPECT_EQ(AlertLogBytes(root.Path()), Utf16LeBytes(FormatLogDate(now.date()) + "\n"));
        EXPECT_TRUE(smtp.Messages(admins).empty());
        EXPECT_TRUE(smtp.Messages(user.mail).empty());
        dc.DeleteSubtree(ou);
    }
}

}  // namespace
}  // namespace ok::test
