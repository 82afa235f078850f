// The daily alert run end to end: the scheduler object visits a domain whose
// settings the project's own writers made, the run queries the test domain
// controller and mails through the test SMTP server (STARTTLS with login).
// Exactly the right users get exactly one reminder each; the administrators
// get the report and the status report; the archive holds their copies; a
// second visit the same day sends nothing.

#include "AlertRunTestKit.h"
#include "Tollwick/DailyAlertRun.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"
#include "tollwick/reports/MimeParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ok::tollwick {
namespace {

// The subject and the decoded HTML part of a stored message.
struct SeenMail {
    QString subject;
    QString to;  // the To header, unfolded
    QString html;
};

QByteArray DecodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
            i += 2;
        } else if (in[i] == '=' && i + 1 < in.size() && in[i + 1] == '\n') {
            i += 1;
        } else if (in[i] == '=' && i + 2 < in.size()) {
            out += char(QByteArray(in.mid(i + 1, 2)).toInt(nullptr, 16));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

SeenMail Seen(const QByteArray& raw)
{
    SeenMail seen;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    const QString head = QString::fromLatin1(raw.left(headEnd)).replace(QRegularExpression("\r\n[ \t]+"), " ");
    const QRegularExpressionMatch subject = QRegularExpression("(?m)^Subject: (.*)$").match(head);
    seen.subject = subject.captured(1).trimmed();
    seen.to = QRegularExpression("(?m)^To: (.*)$").match(head).captured(1).trimmed();
    const qsizetype html = raw.lastIndexOf("text/html");
    if (html < 0) return seen;
    const qsizetype partHeadStart = std::max<qsizetype>(0, raw.lastIndexOf("\r\n--", html));
    const qsizetype bodyStart = raw.indexOf("\r\n\r\n", html) + 4;
    const QByteArray partHead = raw.mid(partHeadStart, bodyStart - partHeadStart).toLower();
    qsizetype bodyEnd = raw.indexOf("\r\n--", bodyStart);
    if (bodyEnd < 0) bodyEnd = raw.size();
    QByteArray body = raw.mid(bodyStart, bodyEnd - bodyStart);
    if (partHead.contains("content-transfer-encoding: base64"))
        body = QByteArray::fromBase64(body);
    else if (partHead.contains("content-transfer-encoding: quoted-printable"))
        body = DecodeQuotedPrintable(body);
    if (body.endsWith("\r\n")) body.chop(2);  // the line end the transfer encoding adds
    seen.html = QString::fromUtf8(body);
    return seen;
}

constexpr qint64 kHour = 3600, kDay = 86400;
constexpr int kPsoDays = 60;

// Both peers up, their CAs trusted by the directory library and the mail core.
bool PeersReady(const test::SambaFixture& dc, const test::SmtpFixture& smtp)
{
    if (!dc.IsUp() || !smtp.IsUp()) return false;
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    setenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit().constData(), 1);
    return true;
}

// The same, for a test that reaches the peers through the fixtures itself.
bool PeersUpAndTrusted() { return PeersReady(test::SambaFixture::Get(), test::SmtpFixture::Get()); }

TEST(DailyAlertRunPeers, RemindsExactlyTheDueUsersAndReportsToTheAdministrators)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();
    ASSERT_TRUE(PeersReady(dc, smtp));

    const QString tag = "al" + QString::number(getpid());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    test::TestClock clock(now);

    // The users, each with a 60-day policy, their passwords set so that they
    // expire at the given time from now.
    const QString ou = dc.AddOu(dc.baseDn, tag);
    ASSERT_FALSE(ou.isEmpty());
    struct Planned {
        QString name;
        bool withMail;
        std::optional<qint64> toExpiry;  // none: must change at next logon
        int uac = 512;
    };
    const std::vector<Planned> planned = {
        {tag + "d1", true, kDay - kHour},       {tag + "d3", true, 3 * kDay - kHour},
        {tag + "d7", true, 7 * kDay - kHour},   {tag + "d14", true, 14 * kDay - kHour},
        {tag + "d40", true, 40 * kDay},         {tag + "nev", true, 2 * kDay, 0x10200},
        {tag + "must", true, std::nullopt},     {tag + "exp", true, -kDay},
        {tag + "nm3", false, 3 * kDay - kHour},
    };
    std::vector<test::TestUser> users;
    for (const Planned& p : planned) {
        test::TestUser u;
        u.ou = ou;
        u.name = p.name;
        if (p.withMail) u.mail = p.name + "@oktest.lan";
        u.userAccountControl = p.uac;
        u.pwdLastSet = p.toExpiry ? test::FileTimeOf(now.addSecs(*p.toExpiry).addDays(-kPsoDays)) : 0;
        users.push_back(u);
    }
    ASSERT_TRUE(dc.AddUsersUnderPso(users, tag + "g", tag + "pso", 5, kPsoDays));

    // The settings, written by the project's own writers.
    test::TempDir root;
    const QString admins = tag + "admins@oktest.lan";
    test::AlertDomainSetup setup;
    setup.account = {dc.realm.toLower(), dc.adminUpn, dc.adminPassword, dc.host};
    test::UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), "00", "00");
    const QString F = test::WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(F.isEmpty());

    LdapSchedulerDirectory directory(&clock);
    DispatchingMailSender mailer;
    DailyAlertRun run(clock, directory, mailer);
    test::DlgHarness harness(root.Path(), clock, &run, &directory);
    harness.dlg->OnInitDialog();
    harness.dlg->OnTimer1();
    ASSERT_EQ(harness.dlg->AlertRuns().size(), 1);

    // The reminders.
    const std::map<QString, QString> due = {
        {tag + "d1", "0 days and 23 hours"}, {tag + "d3", "2 days and 23 hours"}, {tag + "d7", "6 days and 23 hours"}};
    for (const auto& [name, remaining] : due) {
        const test::StoredMails got = smtp.WaitForMessages(1, 20000, name + "@oktest.lan");
        ASSERT_TRUE(got) << name.toStdString();
        ASSERT_EQ(got.size(), 1u) << name.toStdString();
        EXPECT_EQ(got[0].rcptTos, QStringList{name + "@oktest.lan"});
        EXPECT_TRUE(got[0].tls);
        EXPECT_EQ(got[0].authUser, smtp.user);
        const SeenMail mail = Seen(got[0].raw);
        EXPECT_EQ(mail.subject, "Password Expiry Notification");
        EXPECT_EQ(
            mail.html.toStdString(),
            ("Hi " + name + "<br><br>Your password for account '<b>" + name + "</b>' will expire in <b>" + remaining +
             "</b>.Please change the password as soon as possible to prevent further logon "
             "problem .<br><br>Call the desk.")
                .toStdString());
    }

    // The administrators: the report, then the status report.
    const test::StoredMails adminMails = smtp.WaitForMessages(2, 20000, admins);
    ASSERT_TRUE(adminMails);
    ASSERT_EQ(adminMails.size(), 2u);
    const SeenMail report = Seen(adminMails[0].raw);
    EXPECT_EQ(report.subject, "\"" + F + "\" Password Expiry Users Notification");
    EXPECT_TRUE(report.html.contains("<br>Selected OUs: " + tag + "<br>Selected Days: 14 Days<br>"));
    for (const QString& in : {tag + "d1", tag + "d3", tag + "d7", tag + "d14", tag + "nm3"})
        EXPECT_TRUE(report.html.contains("<TD>" + in + "</TD>")) << in.toStdString();
    for (const QString& out : {tag + "d40", tag + "nev", tag + "must", tag + "exp"})
        EXPECT_FALSE(report.html.contains("<TD>" + out + "</TD>")) << out.toStdString();
    EXPECT_TRUE(report.html.contains("<TD>mail address not specified !</TD>"));
    EXPECT_TRUE(report.html.contains("<TD>13 days and 23 hours</TD>"));

    const SeenMail status = Seen(adminMails[1].raw);
    EXPECT_EQ(status.subject, "\"" + F + "\"Notify Users mail Status");
    EXPECT_EQ(status.html.count(" Send successfully !"), 3);
    EXPECT_TRUE(status.html.contains("<TD>" + tag + "nm3</TD>"));
    EXPECT_TRUE(status.html.contains("<TD> Email address not specified !</TD>")) << status.html.toStdString();
    EXPECT_EQ(status.html.count(" Send failed !"), 1);

    // Nobody else got anything.
    for (const QString& none : {tag + "d14", tag + "d40", tag + "nev", tag + "must", tag + "exp"})
        EXPECT_TRUE(smtp.Messages(none + "@oktest.lan").empty()) << none.toStdString();

    // The archive keeps the administrators' mails, never the reminders.
    const QDir archive(root.FilePath("AlertDatafiles/" + setup.account.domain.toUpper() + "/Success"));
    const QStringList copies = archive.entryList({"*.eml"}, QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 2) << copies.join(", ").toStdString();
    EXPECT_EQ(copies.filter(QRegularExpression("^Notification .*\\.eml$")).size(), 1);
    EXPECT_EQ(copies.filter(QRegularExpression("^Users mail Status .*\\.eml$")).size(), 1);
    // Each copy is the very mail the server took in, its Date and Message-ID included.
    for (const auto& [pattern, received] : {std::pair{"^Notification .*\\.eml$", &adminMails[0]},
                                            std::pair{"^Users mail Status .*\\.eml$", &adminMails[1]}}) {
        QFile copy(archive.filePath(copies.filter(QRegularExpression(pattern)).value(0)));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << pattern;
        EXPECT_TRUE(copy.readAll() == received->raw) << pattern;
        // 7-bit reports: composed around their own bytes, no transfer encoding.
        EXPECT_FALSE(received->raw.contains("Content-Transfer-Encoding")) << pattern;
    }

    // A second visit the same day sends nothing.
    harness.dlg->OnTimer1();
    EXPECT_EQ(smtp.Messages(admins).size(), 2u);
    EXPECT_EQ(smtp.Messages(tag + "d1@oktest.lan").size(), 1u);
}

// Chosen OUs that are gone from the directory are passed over and named in
// one line: with one left, its users are reminded; with none left, nobody is.
TEST(DailyAlertRunPeers, ChosenOusGoneFromTheDirectoryAreNamedAndTheRestReminded)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();
    ASSERT_TRUE(PeersReady(dc, smtp));
    const QString tag = "og" + QString::number(getpid());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    test::TestClock clock(now);
    const QString ou = dc.AddOu(dc.baseDn, tag);
    ASSERT_FALSE(ou.isEmpty());
    const QString gone = "OU=" + tag + "gone," + dc.baseDn;  // never made: as one deleted
    test::TestUser due;
    due.ou = ou;
    due.name = tag + "d3";
    due.mail = due.name + "@oktest.lan";
    due.pwdLastSet = test::FileTimeOf(now.addSecs(3 * kDay - kHour).addDays(-kPsoDays));
    ASSERT_TRUE(dc.AddUsersUnderPso({due}, tag + "g", tag + "pso", 5, kPsoDays));

    struct Case {
        const char* what;
        OuScope ous;
        QString says;  // after the domain and "alert: "
    } cases[] = {
        {"one of two gone", OuScope::Selected({tag, tag + "gone"}, {ou, gone}),
         "selected OUs are no longer in the directory (renamed or deleted): \"" + tag + "gone\" (" + gone +
             "); the run goes on for the other OUs"},
        {"every one gone", OuScope::Selected({tag + "gone"}, {gone}),
         "every selected OU is no longer in the directory (renamed or deleted): \"" + tag + "gone\" (" + gone +
             "); the alert finds nobody to remind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir root;
        const QString admins = tag + QString::number(&c - cases) + "admins@oktest.lan";
        test::AlertDomainSetup setup;
        setup.account = {dc.realm.toLower(), dc.adminUpn, dc.adminPassword, dc.host};
        test::UseFixtureMailAndRules(&setup, smtp, admins, c.ous, "00", "00");
        const QString F = test::WriteAlertDomain(root.Path(), setup);
        ASSERT_FALSE(F.isEmpty());
        LdapSchedulerDirectory directory(&clock);
        DispatchingMailSender mailer;
        DailyAlertRun run(clock, directory, mailer);
        test::DlgHarness harness(root.Path(), clock, &run, &directory);
        harness.dlg->OnInitDialog();
        harness.dlg->OnTimer1();
        harness.dlg->OnTimer1();  // said once a day
        // The administrators' report goes out either way; the reminder only
        // while an OU with the user is left.
        ASSERT_TRUE(smtp.WaitForMessages(1, 20000, admins));
        const test::StoredMails reminded = smtp.WaitForMessages(1, 20000, due.mail);
        ASSERT_TRUE(reminded);
        EXPECT_EQ(reminded.size(), 1u);
        EXPECT_EQ(harness.journal.filter("warning: "),
                  QStringList("warning: domain \"" + F + "\", alert: " + c.says +
                              "; choose the OUs again on the domain's Alert Configuration page and apply"));
    }
}

// A domain whose users expire in three days less an hour (reminded today
// under rule "1" with days 7, 3 and 1), each with the mail address given, and
// the scheduler object that visits it once. OSTRIK_SMTP_CA_FILE as the caller set it.
struct DueUsersVisit {
    QString tag = "aw" + QString::number(getpid());
    test::TempDir root;
    QString adminDomain = "oktest.lan";
    QString sender;  // the mail account's sender; the fixture's when empty
    QString admins;  // TAG + "admins@" + ADMIN_DOMAIN
    QString F;
    // Called with the archive's domain name once the settings are written.
    std::function<void(const QString& domain)> beforeVisit;

    // False (with a test failure) when the users or the settings could not be made.
    bool Visit(const std::map<QString, QString>& mailOfUser, test::DlgHarness** harnessOut)
    {
        const test::SambaFixture& dc = test::SambaFixture::Get();
        admins = tag + "admins@" + adminDomain;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        clock = std::make_unique<test::TestClock>(now);
        const QString ou = dc.AddOu(dc.baseDn, tag);
        if (ou.isEmpty()) return false;
        std::vector<test::TestUser> users;
        for (const auto& [name, mail] : mailOfUser) {
            test::TestUser u;
            u.ou = ou;
            u.name = name;
            u.mail = mail;
            u.pwdLastSet = test::FileTimeOf(now.addSecs(3 * kDay - kHour).addDays(-kPsoDays));
            users.push_back(u);
        }
        if (!dc.AddUsersUnderPso(users, tag + "g", tag + "pso", 5, kPsoDays)) return false;
        test::AlertDomainSetup setup;
        setup.account = {dc.realm.toLower(), dc.adminUpn, dc.adminPassword, dc.host};
        test::UseFixtureMailAndRules(&setup, test::SmtpFixture::Get(), admins, OuScope::Selected({tag}, {ou}), "00",
                                     "00");
        if (!sender.isEmpty()) setup.email->m_strSender = sender;
        F = test::WriteAlertDomain(root.Path(), setup);
        if (F.isEmpty()) return false;
        if (beforeVisit) beforeVisit(setup.account.domain.toUpper());
        directory = std::make_unique<LdapSchedulerDirectory>(clock.get());
        run = std::make_unique<DailyAlertRun>(*clock, *directory, mailer);
        harness = std::make_unique<test::DlgHarness>(root.Path(), *clock, run.get(), directory.get());
        harness->dlg->OnInitDialog();
        harness->dlg->OnTimer1();
        *harnessOut = harness.get();
        return true;
    }

    std::unique_ptr<test::TestClock> clock;
    std::unique_ptr<LdapSchedulerDirectory> directory;
    DispatchingMailSender mailer;
    std::unique_ptr<DailyAlertRun> run;
    std::unique_ptr<test::DlgHarness> harness;
};

// The status report and the journal's line of a run that sent SENT reminders
// and held back those to HELD_BACK: no usable address, no mail.
void ExpectSentAndHeldBack(const SeenMail& status, const test::DlgHarness& harness, std::size_t sent,
                           const QStringList& heldBack)
{
    EXPECT_EQ(status.html.count(" Send successfully !"), int(sent)) << status.html.toStdString();
    EXPECT_EQ(status.html.count(" Send failed !"), heldBack.size()) << status.html.toStdString();
    for (const QString& address : heldBack)
        EXPECT_TRUE(status.html.contains("<TD>" + address + "</TD>\r\n  <TD> Send failed !</TD>"))
            << status.html.toStdString();
    EXPECT_TRUE(harness.journal.filter("reminders sent")
                    .value(0)
                    .contains(QStringLiteral("%1 reminders sent, 0 failed, %2 without a usable address")
                                  .arg(sent)
                                  .arg(heldBack.size())))
        << harness.journal.join("\n").toStdString();
}

// A directory address goes out whenever the wire can carry it, whatever the
// console would take typed: internationalised domains in their ASCII form, an
// internationalised top-level domain, a label and a domain over 63
// characters, beside a plain one; a value with blanks around it, trimmed as
// the console trims a typed address. Only what the wire cannot carry (here a
// blank inside an unquoted local part) is held back, and the status mail says so. The sender and the
// administrators' stored address are mailed by the same rule.
TEST(DailyAlertRunPeers, RemindsEveryAddressTheWireCanCarry)
{
    ASSERT_TRUE(PeersUpAndTrusted());
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();

    DueUsersVisit visit;
    const QString& tag = visit.tag;
    visit.adminDomain = "xn--mnchen-3ya.de";
    visit.sender = "tollwick@example.xn--p1ai";
    const QString label30(30, QChar(u'c'));
    const std::map<QString, QString> carried = {
        {tag + "plain", tag + "plain@oktest.lan"},
        {tag + "idn", tag + "@xn--mnchen-3ya.de"},
        {tag + "idntld", tag + "@example.xn--p1ai"},
        {tag + "longlabel", tag + "@" + QString(70, QChar(u'b')) + ".example.org"},
        {tag + "longdomain", tag + "@" + label30 + "." + label30 + ".example.org"},
    };
    std::map<QString, QString> all = carried;
    all[tag + "blank"] = tag + " blank@oktest.lan";
    // Blanks around a value, as a directory may hold them, are trimmed.
    all[tag + "trailing"] = tag + "trailing@oktest.lan ";
    all[tag + "leading"] = "  " + tag + "leading@oktest.lan";
    test::DlgHarness* harness = nullptr;
    ASSERT_TRUE(visit.Visit(all, &harness));
    ASSERT_EQ(harness->dlg->AlertRuns().size(), 1);

    std::map<QString, QString> expected = carried;
    expected[tag + "trailing"] = tag + "trailing@oktest.lan";
    expected[tag + "leading"] = tag + "leading@oktest.lan";
    for (const auto& [name, address] : expected) {
        const test::StoredMails got = smtp.WaitForMessages(1, 20000, address);
        ASSERT_TRUE(got) << address.toStdString();
        ASSERT_EQ(got.size(), 1u) << address.toStdString();
        EXPECT_EQ(got[0].rcptTos, QStringList{address});
        EXPECT_EQ(got[0].mailFrom, visit.sender);
        const SeenMail mail = Seen(got[0].raw);
        EXPECT_EQ(mail.to, address);
        EXPECT_EQ(mail.subject, "Password Expiry Notification");
        EXPECT_TRUE(mail.html.startsWith("Hi " + name + "<br><br>")) << mail.html.toStdString();
    }
    const test::StoredMails adminMails = smtp.WaitForMessages(2, 20000, visit.admins);
    ASSERT_TRUE(adminMails);
    EXPECT_EQ(Seen(adminMails[0].raw).subject, "\"" + visit.F + "\" Password Expiry Users Notification");
    EXPECT_EQ(adminMails[0].mailFrom, visit.sender);
    const SeenMail status = Seen(adminMails[1].raw);
    EXPECT_EQ(status.subject, "\"" + visit.F + "\"Notify Users mail Status");
    ExpectSentAndHeldBack(status, *harness, expected.size(), {tag + " blank@oktest.lan"});
}

// A directory value that is no address (no "@" with text on both sides, a
// route through another host, an "@" outside quotes before the last) gets no
// mail, not one to the relay's own mailbox of that name; one whose local part
// the header must quote (a blank inside quotes among them), beside a plain
// one, reaches the mailbox it names, and
// the envelope and its To header name that mailbox in the same bytes (not
// another, a group or nothing; quoted, as a strict server wants it).
TEST(DailyAlertRunPeers, EachDirectoryAddressIsMailedToTheMailboxItNamesOrNotAtAll)
{
    ASSERT_TRUE(PeersUpAndTrusted());
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();

    DueUsersVisit visit;
    visit.tag = "aq" + QString::number(getpid());
    const QString& tag = visit.tag;
    const std::map<QString, QString> mailed = {
        {tag + "plain", tag + "plain@oktest.lan"},         {tag + "comment", tag + "(b)@oktest.lan"},
        {tag + "group", tag + "x:y@oktest.lan"},           {tag + "quote", tag + "\"q@oktest.lan"},
        {tag + "quoted", "\"" + tag + "(q)\"@oktest.lan"}, {tag + "dot", "." + tag + "dot@oktest.lan"},
        {tag + "dots", tag + "..dots@oktest.lan"},         {tag + "blank", "\"" + tag + " b\"@oktest.lan"},
    };
    const std::map<QString, QString> none = {
        {tag + "local", tag + "m15"},
        {tag + "route", "@relay.oktest.lan:" + tag + "route@oktest.lan"},
        {tag + "relay", tag + "relay@relay.oktest.lan@oktest.lan"},
    };
    std::map<QString, QString> all = mailed;
    all.insert(none.begin(), none.end());
    test::DlgHarness* harness = nullptr;
    ASSERT_TRUE(visit.Visit(all, &harness));
    ASSERT_EQ(harness->dlg->AlertRuns().size(), 1);

    // The status report goes after the last reminder.
    const test::StoredMails adminMails = smtp.WaitForMessages(2, 20000, visit.admins);
    ASSERT_TRUE(adminMails);
    std::map<QString, std::vector<test::StoredMail>> arrived;  // by the mailbox the server was told
    for (test::StoredMail& mail : smtp.Messages()) {
        for (const QString& rcpt : mail.rcptTos)
            if (rcpt.contains(tag) && rcpt != visit.admins) arrived[test::Mailbox(rcpt)].push_back(mail);
    }
    for (const auto& [name, address] : mailed) {
        const std::vector<test::StoredMail>& got = arrived[test::Mailbox(address)];
        ASSERT_EQ(got.size(), 1u) << address.toStdString();
        EXPECT_EQ(got[0].rcptTos.size(), 1);
        const test::ParsedMail parsed = test::ParseMail(got[0].raw);
        ASSERT_EQ(parsed.to.size(), 1) << address.toStdString();
        EXPECT_EQ(test::Mailbox(parsed.to[0]), test::Mailbox(address)) << parsed.to[0].toStdString();
        EXPECT_EQ(got[0].rcptTos.value(0).toStdString(), parsed.to[0].toStdString());
        EXPECT_TRUE(parsed.text.startsWith("Hi " + name + "<br><br>")) << parsed.text.toStdString();
    }
    EXPECT_EQ(arrived.size(), mailed.size());
    QStringList heldBack;
    for (const auto& [name, address] : none) heldBack << address;
    ExpectSentAndHeldBack(Seen(adminMails[1].raw), *harness, mailed.size(), heldBack);
}

// A mail server whose certificate this machine does not trust: the journal's
// one warning says so and how to mend it, once, though each mail was tried
// directly and through the mail program.
TEST(DailyAlertRunPeers, AnUntrustedMailServerIsSaidOnceWithItsRemedy)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    unsetenv("OSTRIK_SMTP_CA_FILE");

    DueUsersVisit visit;
    visit.tag = "ut" + QString::number(getpid());
    // The mail program (the real one, beside this test) finds its job file there.
    setenv("OSTRIK_DATA_DIR", visit.root.Path().toLocal8Bit().constData(), 1);
    test::DlgHarness* harness = nullptr;
    const bool visited = visit.Visit({{visit.tag + "u", visit.tag + "u@oktest.lan"}}, &harness);
    unsetenv("OSTRIK_DATA_DIR");
    ASSERT_TRUE(visited);

    const QStringList warnings = harness->journal.filter("were not accepted by the mail server");
    ASSERT_EQ(warnings.size(), 1) << harness->journal.join("\n").toStdString();
    const QString& line = warnings[0];
    EXPECT_TRUE(line.startsWith("warning: domain \"" + visit.F + "\", alert: 3 of 3 mails were not accepted"))
        << line.toStdString();
    EXPECT_EQ(line.count("SSL certificate problem"), 1) << line.toStdString();
    EXPECT_EQ(line.count("The mail server's certificate is not trusted"), 1) << line.toStdString();
    EXPECT_EQ(line.count("OSTRIK_SMTP_CA_FILE"), 1) << line.toStdString();
    EXPECT_TRUE(line.contains("The mail program, tried next, failed the same way.")) << line.toStdString();
    EXPECT_FALSE(line.contains("server reply")) << line.toStdString();
    EXPECT_TRUE(smtp.Messages(visit.admins).empty());
    EXPECT_TRUE(smtp.Messages(visit.tag + "u@oktest.lan").empty());
}

// A directory address whose local part is not ASCII, and a mail server that
// does not offer SMTPUTF8 (the fixture's STARTTLS one): that reminder fails,
// saying why, and is never handed to the server; the others go out.
TEST(DailyAlertRunPeers, AnAddressTheServerCannotTakeFailsAloneWithItsReason)
{
    ASSERT_TRUE(PeersUpAndTrusted());
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();

    DueUsersVisit visit;
    visit.tag = "u8" + QString::number(getpid());
    const QString wide = QString::fromUtf16(u"j\u00FCrgen") + visit.tag + "@oktest.lan";
    const QString plain = visit.tag + "plain@oktest.lan";
    setenv("OSTRIK_DATA_DIR", visit.root.Path().toLocal8Bit().constData(), 1);
    test::DlgHarness* harness = nullptr;
    const bool visited = visit.Visit({{visit.tag + "wide", wide}, {visit.tag + "plain", plain}}, &harness);
    unsetenv("OSTRIK_DATA_DIR");
    ASSERT_TRUE(visited);

    ASSERT_TRUE(smtp.WaitForMessages(1, 20000, plain));
    const test::StoredMails adminMails = smtp.WaitForMessages(2, 20000, visit.admins);
    ASSERT_TRUE(adminMails);
    EXPECT_TRUE(smtp.Messages(wide).empty());
    const SeenMail status = Seen(adminMails[1].raw);
    EXPECT_TRUE(status.html.contains("<TD>" + wide + "</TD>\r\n  <TD> Send failed !</TD>"))
        << status.html.toStdString();
    EXPECT_TRUE(status.html.contains("<TD>" + plain + "</TD>\r\n  <TD> Send successfully !</TD>"))
        << status.html.toStdString();
    const QStringList warnings = harness->journal.filter("were not accepted by the mail server");
    ASSERT_EQ(warnings.size(), 1) << harness->journal.join("\n").toStdString();
    EXPECT_TRUE(warnings[0].contains("alert: 1 of 4 mails were not accepted")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("the server cannot take the address <" + wide +
                                     ">: its part before the \"@\" is "
                                     "not ASCII, and the server does not offer SMTPUTF8."))
        << warnings[0].toStdString();
    EXPECT_TRUE(harness->journal.filter("info:").value(0).contains("1 reminders sent, 1 failed;"))
        << harness->journal.join("\n").toStdString();
}

// An archive folder that is a FIFO keeps no copy: the mails go out all the
// same and the journal names the folder, once for the day's several copies.
TEST(DailyAlertRunPeers, AnArchiveThatCannotKeepACopyIsSaidOnceAndTheMailsGoOut)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();
    ASSERT_TRUE(PeersReady(dc, smtp));

    DueUsersVisit visit;
    visit.tag = "ac" + QString::number(getpid());
    QString success;
    visit.beforeVisit = [&](const QString& domain) {
        success = visit.root.FilePath("AlertDatafiles/" + domain + "/Success");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(success).absolutePath()));
        ASSERT_EQ(::mkfifo(QFile::encodeName(success).constData(), 0600), 0);
    };
    setenv("OSTRIK_DATA_DIR", visit.root.Path().toLocal8Bit().constData(), 1);
    test::DlgHarness* harness = nullptr;
    const bool visited = visit.Visit({{visit.tag + "u", visit.tag + "u@oktest.lan"}}, &harness);
    unsetenv("OSTRIK_DATA_DIR");
    ASSERT_TRUE(visited);

    ASSERT_TRUE(smtp.WaitForMessages(1, 20000, visit.tag + "u@oktest.lan"));
    ASSERT_TRUE(smtp.WaitForMessages(2, 20000, visit.admins));
    EXPECT_EQ(harness->journal.filter("warning:"),
              QStringList{"warning: domain \"" + visit.F +
                          "\", alert: the copy of the mail \"Notification\" was not "
                          "kept: \"" +
                          success +
                          "\" is a FIFO, where a folder of the archive belongs; the mails of "
                          "the domain go out all the same"});
    EXPECT_EQ(harness->journal.filter("info:").size(), 1);
}

}  // namespace
}  // namespace ok::tollwick
