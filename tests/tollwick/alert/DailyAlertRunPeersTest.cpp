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

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace ok::tollwick {
namespace {

// The subject and the decoded HTML part of a stored message.
struct SeenMail {
    QString subject;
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

TEST(DailyAlertRunPeers, RemindsExactlyTheDueUsersAndReportsToTheAdministrators)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    const test::SmtpFixture& smtp = test::SmtpFixture::Get();
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    setenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit().constData(), 1);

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

}  // namespace
}  // namespace ok::tollwick
