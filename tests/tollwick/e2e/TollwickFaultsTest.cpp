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

#include <iostream>
#include <random>

namespace ok::test {
namespace {

constexpr qint64 kMinute = 60, kDay = 86400;
constexpr int kDomainDays = 42;
constexpr int kWaitMs = 60000;

QString NewTag(const char* prefix)
{
    return QString::fromLatin1(prefix) + QString::number(QDateTime::currentMSecsSinceEpoch() % 10000000);
}

// Now, to the whole second the directory's times keep.
QDateTime WholeSecondNow() { return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()); }

// The user TAG "u" with its mail address.
TestUser MailUser(const QString& tag)
{
    TestUser user;
    user.name = tag + "u";
    user.mail = tag + "u@oktest.lan";
    return user;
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

// N users named TAG0, TAG1 ..., each with a mail address.
std::vector<TestUser> NumberedUsers(const QString& tag, int n)
{
    std::vector<TestUser> users(n);
    for (int i = 0; i < n; ++i) {
        users[i].name = tag + QString::number(i);
        users[i].mail = users[i].name + "@oktest.lan";
    }
    return users;
}

// The test domain with its alert due NOW over the users of OU, mailing to
// ADMINS through the SMTP fixture's STARTTLS port as reached at SMTP_PORT.
AlertDomainSetup AlertDueNow(const SambaFixture& dc, const SmtpFixture& smtp, const QString& tag, const QString& ou,
                             const QString& admins, const QDateTime& now, int smtpPort)
{
    AlertDomainSetup setup;
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dc.host};
    UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), now.toString("HH"),
                           now.toString("mm"));
    setup.email->m_strPort = QString::number(smtpPort);
    return setup;
}

// The same alert mailing only the administrators' report, straight to the SMTP
// fixture, with the domain controller reached at DC_ADDRESS.
AlertDomainSetup ReportDueNowThrough(const SambaFixture& dc, const SmtpFixture& smtp, const QString& tag,
                                     const QString& ou, const QString& admins, const QDateTime& now,
                                     const QString& dcAddress)
{
    AlertDomainSetup setup = AlertDueNow(dc, smtp, tag, ou, admins, now, smtp.starttlsPort);
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dcAddress};
    setup.notification.m_strNotifyUsers = "No";
    return setup;
}

// Many users, so that the user query's reply is far longer than a
// connection's set-up, the bind and the account test together.
QString AddManyExpiringUsers(const SambaFixture& dc, const QString& tag, const QDateTime& now)
{
    return AddExpiringUsers(dc, tag, now, NumberedUsers(tag, 150), 30 * kDay);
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
        if (line.contains("Tollwick: warning:")) warnings << line;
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

// Every test here needs both real peers.
class TollwickFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dc.IsUp() && smtp.IsUp()); }

    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
};

// A user whose directory name holds line feeds and "@" lines around a local
// path is reminded while the SMTP server refuses the first connection: the
// mail program takes over, and the reminder carries the name's text and no
// attachment.
TEST_F(TollwickFaults, DirectoryNameCannotAttachALocalFileThroughTheMailProgram)
{
    const QString tag = NewTag("inj");
    const SecretFile secret(QStringLiteral("/tmp/") + tag + QStringLiteral("s"));
    const QString name = tag + "x\n@\n" + secret.Path() + "\n@\ny";
    const QDateTime now = WholeSecondNow();
    TestUser user = MailUser(tag);
    user.name = name;
    user.attributes.insert("sAMAccountName", {tag + "u"});
    user.attributes.insert("userPrincipalName", {tag + "u@oktest.lan"});
    const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy proxy(smtp.host, smtp.starttlsPort, {.refuseFirst = 1});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    AlertDomainSetup setup = AlertDueNow(dc, smtp, tag, ou, tag + "admins@oktest.lan", now, proxy.Port());
    setup.notification.m_strNotifyAdmin = "No";  // the reminder is the first mail
    ASSERT_FALSE(WriteAlertDomain(root.Path(), setup).isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(program.Start());
    const StoredMails got = smtp.WaitForMessages(1, kWaitMs, user.mail);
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
TEST_F(TollwickFaults, ADroppedDirectoryConnectionIsAnErrorNotADeath)
{
    const QString tag = NewTag("cut");
    const QDateTime now = WholeSecondNow();
    const QString ou = AddManyExpiringUsers(dc, tag, now);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy proxy(dc.host, 389, {.cutAfterBytes = 30000, .cutTimes = 1});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    const QString F =
        WriteAlertDomain(root.Path(), ReportDueNowThrough(dc, smtp, tag, ou, admins, now, proxy.Address()));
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
    EXPECT_EQ(AlertLogBytes(root.Path()), Utf16LeBytes(FormatLogDate(now.date()) + "\n" + F + "\n"));
    EXPECT_TRUE(program.Stop()) << program.output.toStdString();
    dc.DeleteSubtree(ou);
}

// The SMTP server cannot be reached at alert time: not one mail of the run
// goes out, so the run is not recorded, the administrator is warned, and the
// next visit sends everything once.
TEST_F(TollwickFaults, AnAlertRunWhoseEveryMailFailedRunsAgain)
{
    const QString tag = NewTag("smtp");
    const QDateTime now = WholeSecondNow();
    const TestUser user = MailUser(tag);
    const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    // The report, the reminder and the status report, each tried directly
    // and then by the mail program: six connections refused.
    TcpProxy proxy(smtp.host, smtp.starttlsPort, {.refuseFirst = 6});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    const QString F = WriteAlertDomain(root.Path(), AlertDueNow(dc, smtp, tag, ou, admins, now, proxy.Port()));
    ASSERT_FALSE(F.isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
    ASSERT_TRUE(program.Start());
    const QString visit = "visit \"" + F + "\": ";
    ASSERT_TRUE(program.WaitForTrace(visit + "connected; alerted today", 1, kWaitMs))
        << program.output.toStdString() << proxy.Log().toStdString();
    EXPECT_EQ(program.output.count(visit + "no mail of the alert run was accepted; not recorded"), 1)
        << program.output.toStdString();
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
TEST_F(TollwickFaults, AStopDuringAHeldDirectoryReplyEndsAtOnceAndTheNextStartRuns)
{
    const QString tag = NewTag("hold");
    const QDateTime now = WholeSecondNow();
    const QString ou = AddManyExpiringUsers(dc, tag, now);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy proxy(dc.host, 389, {.cutTimes = 1, .holdAfterBytes = 30000});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    const QString F =
        WriteAlertDomain(root.Path(), ReportDueNowThrough(dc, smtp, tag, ou, admins, now, proxy.Address()));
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
TEST_F(TollwickFaults, AStopDuringAHeldMailReplyEndsAtOnceWithTheMailProgram)
{
    struct Case {
        const char* sender;
        int refusedFirst;
    };
    for (const Case& c : {Case{"the scheduler", 0}, Case{"the mail program", 1}}) {
        SCOPED_TRACE(c.sender);
        const QString tag = NewTag("mhold");
        const QDateTime now = WholeSecondNow();
        const TestUser user = MailUser(tag);
        const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
        ASSERT_FALSE(ou.isEmpty());

        TcpProxy proxy(smtp.host, smtp.starttlsPort,
                       {.refuseFirst = c.refusedFirst, .cutTimes = 1, .holdAfterBytes = 0});
        ASSERT_NE(proxy.Port(), 0);
        TempDir root;
        const QString admins = tag + "admins@oktest.lan";
        ASSERT_FALSE(
            WriteAlertDomain(root.Path(), AlertDueNow(dc, smtp, tag, ou, admins, now, proxy.Port())).isEmpty());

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

// The mail server cannot be reached for eight visits and more: the journal
// (no -v) gets at most three lines for the domain however many mails and
// tries (the mail program's own complaints included), each mail leaves one
// failed copy, and once the server is back every reminder arrives exactly once.
TEST_F(TollwickFaults, AMailOutageIsToldOnceAndEveryReminderArrivesOnceAfterIt)
{
    const QString tag = NewTag("out");
    const QDateTime now = WholeSecondNow();
    const std::vector<TestUser> users = NumberedUsers(tag, 3);
    const QString ou = AddExpiringUsers(dc, tag, now, users, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    TempDir control;
    const QString outage = control.FilePath("outage");
    ASSERT_TRUE(WriteFileBytes(outage, "down"));
    TcpProxy proxy(smtp.host, smtp.starttlsPort, {.refuseWhileFileExists = outage});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    const QString F = WriteAlertDomain(root.Path(), AlertDueNow(dc, smtp, tag, ou, admins, now, proxy.Port()));
    ASSERT_FALSE(F.isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile, /*verbose=*/false);
    ASSERT_TRUE(program.Start());
    // A visit comes about every 1.2 s: 8 visits and more, with several tries
    // of the run (5 mails, each tried directly and by the mail program).
    QElapsedTimer outageTime;
    outageTime.start();
    while (outageTime.elapsed() < 10000 || proxy.Log().count(" refused") < 3 * 10) {
        ASSERT_LT(outageTime.elapsed(), kWaitMs) << proxy.Log().toStdString();
        program.WaitForOutput([](const QString&) { return false; }, 500);
    }
    const QString duringOutage = program.output;
    EXPECT_TRUE(smtp.Messages(admins).empty());
    ASSERT_TRUE(QFile::remove(outage));

    for (const TestUser& u : users)
        ASSERT_TRUE(smtp.WaitForMessages(1, kWaitMs, u.mail)) << program.output.toStdString();
    ASSERT_TRUE(smtp.WaitForMessages(2, kWaitMs, admins)) << program.output.toStdString();
    ASSERT_TRUE(program.WaitForOutput([](const QString& out) { return out.contains("info: "); }, kWaitMs))
        << program.output.toStdString();
    // A few more visits: nothing goes out twice.
    program.WaitForOutput([](const QString&) { return false; }, 3000);
    EXPECT_TRUE(program.Stop()) << program.output.toStdString();

    const QStringList lines = program.output.split('\n', Qt::SkipEmptyParts);
    EXPECT_LE(lines.size(), 3) << program.output.toStdString();
    EXPECT_EQ(duringOutage.count("Tollwick: warning: domain \"" + F + "\", alert: 5 of 5 mails were not accepted"), 1)
        << duringOutage.toStdString();
    EXPECT_TRUE(duringOutage.contains("It wrote: Quillary: ")) << duringOutage.toStdString();
    EXPECT_FALSE(program.output.contains(smtp.password));
    EXPECT_EQ(program.output.count("Tollwick: info: domain \"" + F +
                                   "\", alert: 3 reminders sent, 0 failed; administrators' report sent; status mail "
                                   "sent"),
              1)
        << program.output.toStdString();

    for (const TestUser& u : users) EXPECT_EQ(smtp.Messages(u.mail).size(), 1u) << u.mail.toStdString();
    const std::vector<StoredMail> adminMails = smtp.Messages(admins);
    ASSERT_EQ(adminMails.size(), 2u);
    EXPECT_EQ(ParseMail(adminMails[1].raw).text.count(" Send successfully !"), 3);
    const QString archive = JoinPath({root.Path(), "AlertDatafiles", F});
    const QStringList failed = QDir(JoinPath(archive, "Failed")).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(failed.size(), 2) << failed.join(", ").toStdString();
    EXPECT_TRUE(failed[0].startsWith("Notification "));
    EXPECT_TRUE(failed[1].startsWith("Users mail Status "));
    EXPECT_EQ(QDir(JoinPath(archive, "Success")).entryList(QDir::Files).size(), 2);
    dc.DeleteSubtree(ou);
}

// The first domain's mail server accepts connections and never answers (the
// proxy holds back its greeting): the first mail of its run is tried every
// way, each try ended by the time-out (its own connection with and without
// STARTTLS, then the mail program's two), and the run's other mails are not
// tried; one line says why and how many wait. The second domain, visited
// next, gets its mails.
TEST_F(TollwickFaults, ASilentMailServerHoldsTheNextDomainForOneMailsTriesOnly)
{
    const QString tag = NewTag("sil");
    const QDateTime now = WholeSecondNow();
    const QString silentOu = AddExpiringUsers(dc, tag + "s", now, NumberedUsers(tag + "s", 3), kDay - 40 * kMinute);
    ASSERT_FALSE(silentOu.isEmpty());
    const TestUser user = MailUser(tag);
    const QString ou = AddExpiringUsers(dc, tag, now, {user}, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    TcpProxy silent(smtp.host, smtp.starttlsPort, {.holdAfterBytes = 0});
    ASSERT_NE(silent.Port(), 0);
    TempDir root;
    AlertDomainSetup first = AlertDueNow(dc, smtp, tag + "s", silentOu, tag + "sadmins@oktest.lan", now, silent.Port());
    // No login: each way tries with STARTTLS and then without it.
    first.email =
        EmailSettingFile{smtp.host, QString::number(silent.Port()), "No", "", "", "No", "tollwick@oktest.lan"};
    const QString written = WriteAlertDomain(root.Path(), first);
    ASSERT_FALSE(written.isEmpty());
    // Visited first.
    const QString info = JoinPath(root.Path(), "info");
    ASSERT_TRUE(QDir().rename(JoinPath(info, written), JoinPath(info, "ASILENT")));
    const QString admins = tag + "admins@oktest.lan";
    const QString F = WriteAlertDomain(root.Path(), AlertDueNow(dc, smtp, tag, ou, admins, now, smtp.starttlsPort));
    ASSERT_FALSE(F.isEmpty());

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile, /*verbose=*/false);
    ASSERT_TRUE(program.Start());
    const QString line = "warning: domain \"ASILENT\", alert: the mail server did not answer in time";
    // Four tries of 30 s each at most: the wait is for the peer, with room to spare.
    ASSERT_TRUE(program.WaitForOutput([&](const QString& out) { return out.contains(line); }, 8 * kWaitMs))
        << program.output.toStdString() << silent.Log().toStdString();
    // Read at once: the run's next try comes only after the second domain's visit.
    EXPECT_EQ(silent.Log().count(" forwarded"), 4) << silent.Log().toStdString();
    ASSERT_TRUE(smtp.WaitForMessages(1, kWaitMs, user.mail)) << program.output.toStdString();
    ASSERT_TRUE(smtp.WaitForMessages(2, kWaitMs, admins)) << program.output.toStdString();
    EXPECT_TRUE(program.Stop()) << program.output.toStdString();

    const QStringList said = program.output.split('\n').filter(line);
    ASSERT_EQ(said.size(), 1) << program.output.toStdString();
    EXPECT_TRUE(
        said[0].endsWith("; 5 of the run's 5 mails failed, 4 of them not tried after the first had failed "
                         "every way; all 5 wait for the next try, after a pause that grows with each try"))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("It wrote: Quillary: ")) << said[0].toStdString();
    for (const TestUser& u : NumberedUsers(tag + "s", 3)) EXPECT_TRUE(smtp.Messages(u.mail).empty());
    dc.DeleteSubtree(silentOu);
    dc.DeleteSubtree(ou);
}

// True once the proxy's last word on its connections is that it holds back
// one of the server's replies.
bool ProxyHoldsAReply(const QString& log)
{
    const qsizetype hold = log.lastIndexOf(QLatin1String("hold "));
    return hold >= 0 && log.indexOf(QLatin1String("pass "), hold) < 0;
}

// The scheduler is killed (SIGKILL) again and again in the send phase of an
// alert run, slowed by the proxy, and started again each time: every mail of
// the run arrives exactly once. Each kill comes at a random moment of the
// run, the first at which the proxy holds back one of the server's replies:
// anywhere in a mail's transaction but the moment between the server's
// acceptance (its reply passes at once) and the ledger's write, the one
// moment where a repeat is admitted.
TEST_F(TollwickFaults, EachAlertMailArrivesOnceAcrossKillsInTheSendPhase)
{
    const QString tag = NewTag("kil");
    const QDateTime now = WholeSecondNow();
    constexpr int kUsers = 24;
    const std::vector<TestUser> users = NumberedUsers(tag, kUsers);
    const QString ou = AddExpiringUsers(dc, tag, now, users, kDay - 40 * kMinute);
    ASSERT_FALSE(ou.isEmpty());

    // Plain SMTP, so the proxy sees where a message's data ends.
    TcpProxy proxy(smtp.host, smtp.plainPort, {.delayMs = 40, .promptAfterData = true});
    ASSERT_NE(proxy.Port(), 0);
    TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    AlertDomainSetup setup = AlertDueNow(dc, smtp, tag, ou, admins, now, proxy.Port());
    setup.email = EmailSettingFile{smtp.host, QString::number(proxy.Port()), "No", "", "", "No", "tollwick@oktest.lan"};
    const QString F = WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(F.isEmpty());
    const QString visit = "visit \"" + F + "\": ";

    const unsigned seed = unsigned(QDateTime::currentMSecsSinceEpoch());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int kills = 0;
    for (int round = 0; round < 15; ++round) {
        TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitForOutput(
            [&](const QString& out) {
                return out.contains(visit + "connected; running the alert") ||
                       out.contains(visit + "connected; alerted today");
            },
            kWaitMs))
            << program.output.toStdString();
        if (program.output.contains(visit + "connected; alerted today")) break;  // all went out
        program.WaitForOutput([](const QString&) { return false; }, int(random() % 1000));
        // One read of the proxy's log decides: a second read could already
        // see the held reply passed, or the next mail's transaction begun.
        QElapsedTimer waited;
        waited.start();
        bool holds = false;
        while (!(holds = ProxyHoldsAReply(proxy.LogSoFar(2))) && !program.output.contains("info: ") &&
               waited.elapsed() < kWaitMs)
            program.WaitForOutput([](const QString&) { return false; }, 1);
        if (!holds) {
            // The run ended before a kill could come.
            ASSERT_TRUE(program.output.contains("info: ")) << program.output.toStdString();
            EXPECT_TRUE(program.Stop());
            break;
        }
        program.process.kill();
        ASSERT_TRUE(program.process.waitForFinished(10000));
        ++kills;
    }
    // The last start sends what is left, once.
    {
        TollwickProgram program(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitForTrace(visit + "connected; alerted today", 1, 3 * kWaitMs))
            << program.output.toStdString();
        EXPECT_TRUE(program.Stop());
    }
    std::cout << "kills in the send phase: " << kills << std::endl;
    EXPECT_GE(kills, 5);

    int duplicates = 0, lost = 0;
    for (const TestUser& u : users) {
        const size_t got = smtp.Messages(u.mail).size();
        if (got == 0) ++lost;
        if (got > 1) duplicates += int(got) - 1;
    }
    const std::vector<StoredMail> adminMails = smtp.Messages(admins);
    QStringList subjects;
    for (const StoredMail& m : adminMails) subjects << ParseMail(m.raw).subject;
    EXPECT_EQ(
        subjects.join(" | ").toStdString(),
        ("\"" + F + "\" Password Expiry Users Notification | \"" + F + "\"Notify Users mail Status").toStdString());
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(lost, 0);
    // The status mail names every reminder of the day as sent, those of the
    // runs before the kills included.
    ASSERT_FALSE(adminMails.empty());
    EXPECT_EQ(ParseMail(adminMails.back().raw).text.count(" Send successfully !"), kUsers);
    dc.DeleteSubtree(ou);
}

// Beside a working domain, one whose alerts' switch file holds what the
// console never writes and a FIFO in place of a domain's folder: the journal
// (no -v) says each once, naming its domain, and the working domain's
// administrators get their report. The switch's line end is shown escaped
// once, as the journal escapes every line, not as a backslash in the file.
TEST_F(TollwickFaults, WhatCannotBeUsedIsSaidOnceAndTheOtherDomainsMailGoesOut)
{
    const QString tag = NewTag("junk");
    const QDateTime now = WholeSecondNow();
    const QString ou = AddExpiringUsers(dc, tag, now, {MailUser(tag)}, 5 * kDay);
    ASSERT_FALSE(ou.isEmpty());
    TempDir root;
    const SchedulersEndedAtExit ended(root.Path());
    const QString admins = tag + "admins@oktest.lan";
    const AlertDomainSetup setup = ReportDueNowThrough(dc, smtp, tag, ou, admins, now, dc.host);
    // The same domain once more, under another folder, switched on by a text
    // that is not "1".
    const QString first = WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(first.isEmpty());
    const QString info = JoinPath(root.Path(), "info");
    const QString junk = JoinPath(info, "JUNK");
    ASSERT_TRUE(QDir().rename(JoinPath(info, first), junk));
    const QString switchFile = JoinPath({junk, "AdsCheckinfo", "AdsCheckinfofile"});
    ASSERT_TRUE(WriteFileBytes(switchFile, Utf16LeBytes("on\r")));
    const QString F = WriteAlertDomain(root.Path(), setup);
    ASSERT_EQ(F, first);
    const QString pipe = JoinPath(info, "PIPE");
    ASSERT_TRUE(MakeFifo(pipe));

    TollwickProgram program(root.Path(), dc.caFile, smtp.caFile, /*verbose=*/false);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(smtp.WaitForMessages(1, kWaitMs, admins)) << program.output.toStdString();
    ASSERT_TRUE(program.WaitForOutput(
        [&](const QString& output) { return output.contains("info: domain \"" + F + "\", alert: "); }, kWaitMs))
        << program.output.toStdString();
    // A few more cycles of visits (a cycle lasts about a second here).
    program.WaitForOutput([](const QString&) { return false; }, 4000);
    EXPECT_TRUE(program.Stop()) << program.output.toStdString();

    QStringList said;  // each journal line from "warning: " on
    for (const QString& line : program.output.split('\n'))
        if (const qsizetype at = line.indexOf("Tollwick: warning: "); at >= 0) said << line.mid(at + 10);
    EXPECT_EQ(
        said.join('\n').toStdString(),
        ("warning: domain \"JUNK\": \"" + switchFile +
         "\" holds \"on\\x0d\", not the \"1\" or \"0\" the console writes; it reads as switched off, so no alert of "
         "the domain is sent\n"
         "warning: domain \"PIPE\": \"" +
         pipe + "\" is a FIFO, where the domain's folder belongs; no alert or scheduled report of the domain is sent")
            .toStdString());
    const std::vector<StoredMail> report = smtp.Messages(admins);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(ParseMail(report[0].raw).subject, "\"" + F + "\" Password Expiry Users Notification");
    dc.DeleteSubtree(ou);
}

}  // namespace
}  // namespace ok::test
