// The real scheduler program on a data root written by the project's own
// settings writers, against the test domain controller and the test SMTP
// server: the daily alert reminds exactly the due users once and reports to
// the administrators, a daily and a weekly schedule deliver their CSV, HTML
// and PDF files, the archive keeps the copies, and a restart the same day
// sends nothing twice.

#include "tollwick/alert/AlertRunTestKit.h"
#include "tollwick/e2e/TollwickProgram.h"
#include "tollwick/reports/MimeParts.h"
#include "tollwick/reports/ReportRunHarness.h"

#include "common/settingsfiles/ScheduleSettingFile.h"
#include "platform/Folders.h"
#include "platform/TimeTexts.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace ok::test {
namespace {

using Program = TollwickProgram;

// The names in the order in which a mail is expected to attach them; the checks compare joined
// lists, so this order matters as much as the names.
QStringList InFormats(const QString& title) { return {title + ".CSV", title + ".HTML", title + ".PDF"}; }

// Sorted by name so that callers may index the result; a folder that doesn't exist gives an empty
// list, which then fails the size checks.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// In seconds, the unit of toExpiry and addSecs.
constexpr qint64 kMinute = 60, kDay = 86400;
// Used twice, as the policy's maximum password age and to work pwdLastSet back from the wanted
// expiry. The two must agree, or every user's expiry shifts.
constexpr int kPsoDays = 60;
// The limit for each single wait, not for the whole test.
constexpr int kWaitMs = 60000;

TEST(TollwickEndToEnd, AlertsAndScheduledReportsOnceEvenAcrossARestart)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    // Without both servers the test fails here; it is not skipped.
    ASSERT_TRUE(dc.IsUp() && smtp.IsUp());

    // Marks every user, address and schedule of this run, so that mails and rows can be told from
    // those of earlier runs. The number repeats only after 10,000 seconds.
    const QString tag = "e2" + QString::number(QDateTime::currentMSecsSinceEpoch() % 10000000);
    // Cut to whole seconds and read once: expiry times, the due time and the weekday all derive
    // from this one instant.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    auto address = [&](const QString& who) { return tag + who + "@oktest.lan"; };

    // The users under a policy of 60 days, their passwords set so that they
    // expire at the given time from now (40 minutes short of whole days, so a
    // few seconds' delay changes neither the day nor the hour).
    const QString ou = dc.AddOu(dc.baseDn, tag);
    ASSERT_FALSE(ou.isEmpty());
    struct Planned {
        QString who;
        bool withMail;
        // Seconds from now; a negative value means the password has already expired.
        std::optional<qint64> toExpiry;  // none: must change at next logon
        // The directory's userAccountControl bits: 512 (0x200) is a normal account, and 0x10200
        // adds 0x10000, a password that doesn't expire.
        int uac = 512;
        bool recentBadPassword = false;
    };
    // Each row stands for one case. For d3, 3 days less 40 minutes is 256,800 seconds, or 2 days,
    // 23 hours and 20 minutes: it counts as day 3 but reads "2 days and 23 hours", with 20 minutes
    // to spare before the hour changes. nev would expire in 2 days if its flag were ignored, and
    // nm3 is due like d3 but has no address.
    const std::vector<Planned> planned = {
        {"d1", true, kDay - 40 * kMinute},
        {"d3", true, 3 * kDay - 40 * kMinute},
        {"d7", true, 7 * kDay - 40 * kMinute},
        {"d14", true, 14 * kDay - 40 * kMinute},
        {"d40", true, 40 * kDay},
        {"nev", true, 2 * kDay, 0x10200},
        {"must", true, std::nullopt},
        {"exp", true, -kDay},
        {"bad", true, 20 * kDay, 512, true},
        {"nm3", false, 3 * kDay - 40 * kMinute},
    };
    std::vector<TestUser> users;
    for (const Planned& p : planned) {
        TestUser u;
        u.ou = ou;
        u.name = tag + p.who;
        if (p.withMail) u.mail = address(p.who);
        u.userAccountControl = p.uac;
        // The expiry less the policy's 60 days: exp, due a day ago, gets a password set 61 days
        // ago. A value of 0 is how the directory marks a password that must be changed at next
        // logon.
        u.pwdLastSet = p.toExpiry ? FileTimeOf(now.addSecs(*p.toExpiry).addDays(-kPsoDays)) : 0;
        // Ten minutes ago, so that the weekly schedule's logon failure report has exactly one user
        // to list.
        if (p.recentBadPassword) u.badPasswordTime = FileTimeOf(now.addSecs(-600));
        users.push_back(u);
    }
    ASSERT_TRUE(dc.AddUsersUnderPso(users, tag + "g", tag + "pso", 5, kPsoDays));

    // The data root: the domain's tree, its e-mail account on the STARTTLS
    // port with login, the alert due now with rule "1" 7/3/1, two schedules due now.
    TempDir root;
    const QString admins = address("admins");
    // The current minute, so the alert and both schedules are already due when the program starts.
    const QString hour = now.toString("HH"), minute = now.toString("mm");
    AlertDomainSetup setup;
    setup.account = {dc.realm, dc.adminUpn, dc.adminPassword, dc.host};
    // Must run before the domain is written, and before the schedules copy the OU scope from
    // setup. The scope limits everything to this run's OU, which is what makes the exact row
    // counts below possible.
    UseFixtureMailAndRules(&setup, smtp, admins, OuScope::Selected({tag}, {ou}), hour, minute);
    // The returned name appears again in mail subjects, trace lines and archive paths.
    const QString F = WriteAlertDomain(root.Path(), setup);
    ASSERT_FALSE(F.isEmpty());
    const QString domainFolder = DomainSettingsFolder(root.Path(), setup.account.domain);

    const QString at = hour + ":" + minute;
    const QString dailyTo = address("daily"), weeklyTo = address("weekly");
    ScheduleSettingFile daily =
        MakeSchedule("Daily " + tag, {"Daily;-;" + at + ";1/1/2014;-"}, ReportKind::SoonToExpire, "All");
    // A second kind next to the one given to MakeSchedule: two kinds in three formats make the six
    // files expected in the journal line.
    daily.Choose(ReportKind::ChangeAtNextLogon);
    daily.m_bHTML = daily.m_bPDF = true;
    daily.m_strRecipients = dailyTo;
    daily.m_ouScope = setup.notification.m_ouScope;
    // Today's weekday, without which the weekly schedule would not be due in this run.
    const QString weekday = EnglishWeekdayShortName(now.date().dayOfWeek());
    ScheduleSettingFile weekly =
        MakeSchedule("Weekly " + tag, {"Weekly;" + weekday + ";" + at + ";1/1/2014;-"}, ReportKind::Expired, "All");
    weekly.Choose(ReportKind::RecentLogonFailures, "1");
    weekly.m_bHTML = weekly.m_bPDF = true;
    weekly.m_strRecipients = weeklyTo;
    weekly.m_ouScope = setup.notification.m_ouScope;
    // The list holds copies, so every setting has to be made before this loop.
    for (const ScheduleSettingFile& s : {daily, weekly}) {
        QString error;
        ASSERT_TRUE(WriteScheduleSettingFile(ScheduleFilePath(domainFolder, s.m_strScheduleName), s, &error))
            << error.toStdString();
    }

    // First start: everything due is sent.
    {
        Program program(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(program.Start()) << TollwickProgramPath().toStdString();

        // The reminders: exactly the users 1, 3 and 7 days before expiry, once each.
        const std::map<QString, QString> due = {
            {"d1", "0 days and 23 hours"}, {"d3", "2 days and 23 hours"}, {"d7", "6 days and 23 hours"}};
        // Reminders go to separate addresses, so each user is awaited alone and their order of
        // arrival doesn't matter.
        for (const auto& [who, remaining] : due) {
            const StoredMails got = smtp.WaitForMessages(1, kWaitMs, address(who));
            ASSERT_TRUE(got) << who.toStdString() << "\n" << program.output.toStdString();
            ASSERT_EQ(got.size(), 1u) << who.toStdString();
            // The envelope recipients, not a header: nobody else gets a copy of the reminder.
            EXPECT_EQ(got[0].rcptTos, QStringList{address(who)});
            EXPECT_TRUE(got[0].tls);
            EXPECT_EQ(got[0].authUser, smtp.user);
            const ParsedMail mail = ParseMail(got[0].raw);
            EXPECT_EQ(mail.subject, "Password Expiry Notification");
            const QString name = tag + who;
            // Compared literally, including the space before the full stop, so any change to the
            // message text has to be made here too.
            EXPECT_TRUE(mail.text.contains("Hi " + name + "<br><br>Your password for account '<b>" + name +
                                           "</b>' will expire in <b>" + remaining +
                                           "</b>.Please change the password as soon as possible to prevent "
                                           "further logon problem .<br><br>Call the desk."))
                << mail.text.toStdString();
        }

        // The administrators: the report, then the mail status report.
        const StoredMails adminMails = smtp.WaitForMessages(2, kWaitMs, admins);
        ASSERT_TRUE(adminMails) << program.output.toStdString();
        ASSERT_EQ(adminMails.size(), 2u);
        // Taken by order of arrival: the report has to come in before the status mail.
        const ParsedMail report = ParseMail(adminMails[0].raw);
        EXPECT_EQ(report.subject, "\"" + F + "\" Password Expiry Users Notification");
        // The report reaches further than the reminders: d14 and nm3 are listed though neither is
        // sent one. The closing tag is needed in the search, since the name of d1 is also the
        // beginning of d14's.
        for (const char* in : {"d1", "d3", "d7", "d14", "nm3"})
            EXPECT_TRUE(report.text.contains("<TD>" + tag + in + "</TD>")) << in;
        // Left out for different reasons: d40 and bad expire too late (40 and 20 days), nev
        // doesn't expire, must has no password date and exp is already past.
        for (const char* out : {"d40", "nev", "must", "exp", "bad"})
            EXPECT_FALSE(report.text.contains("<TD>" + tag + out + "</TD>")) << out;
        const ParsedMail status = ParseMail(adminMails[1].raw);
        EXPECT_EQ(status.subject, "\"" + F + "\"Notify Users mail Status");
        // One line each for d1, d3 and d7; nm3 was due as well but shows the missing address
        // instead.
        EXPECT_EQ(status.text.count(" Send successfully !"), 3);
        EXPECT_TRUE(status.text.contains("<TD>" + tag + "nm3</TD>"));
        EXPECT_TRUE(status.text.contains("<TD> Email address not specified !</TD>"));

        // The schedules: one mail each with every kind in CSV, HTML and PDF.
        const StoredMails dailyMails = smtp.WaitForMessages(1, kWaitMs, dailyTo);
        ASSERT_TRUE(dailyMails) << program.output.toStdString();
        const ParsedMail d = ParseMail(dailyMails[0].raw);
        EXPECT_EQ(d.subject, "Report Daily " + tag);
        // Joined into one string, so the order is checked too and a failure prints both lists. The
        // reports don't come in the order chosen: the schedule was made with the soon-to-expire
        // kind first.
        EXPECT_EQ(AttachmentNames(d).join(", ").toStdString(),
                  (InFormats("Password Change At Next Logon Users Report") + InFormats("Soon To Expire Users Report"))
                      .join(", ")
                      .toStdString());
        const QString soonCsv = AttachmentText(d, "Soon To Expire Users Report.CSV");
        // Unlike the administrators' report, this one is made with "All" and so also lists d40 and
        // bad. The leading line break and the tab after the name pin the match to a whole first
        // column.
        for (const char* in : {"d1", "d3", "d7", "d14", "d40", "bad", "nm3"})
            EXPECT_TRUE(soonCsv.contains("\n" + tag + in + "\t\"CN=")) << in;
        for (const char* out : {"nev", "must", "exp"}) EXPECT_FALSE(soonCsv.contains(tag + out)) << out;
        EXPECT_TRUE(AttachmentText(d, "Soon To Expire Users Report.HTML").contains("<TD>" + tag + "d3</TD>"));
        const QString mustCsv = AttachmentText(d, "Password Change At Next Logon Users Report.CSV");
        EXPECT_TRUE(mustCsv.contains("\n" + tag + "must\t\"CN="));
        // A row holds one "CN=", as the users lie directly in an OU, so the count is the number of
        // users listed.
        EXPECT_EQ(mustCsv.count("CN="), 1) << mustCsv.toStdString();

        const StoredMails weeklyMails = smtp.WaitForMessages(1, kWaitMs, weeklyTo);
        ASSERT_TRUE(weeklyMails) << program.output.toStdString();
        const ParsedMail w = ParseMail(weeklyMails[0].raw);
        EXPECT_EQ(AttachmentNames(w).join(", ").toStdString(),
                  (InFormats("Password Expired Users Report") + InFormats("Recent Logon Failures Report"))
                      .join(", ")
                      .toStdString());
        const QString expiredCsv = AttachmentText(w, "Password Expired Users Report.CSV");
        EXPECT_TRUE(expiredCsv.contains("\n" + tag + "exp\t\"CN="));
        // One row only, so must, whose pwdLastSet is 0, is not taken for expired.
        EXPECT_EQ(expiredCsv.count("CN="), 1) << expiredCsv.toStdString();
        const QString failuresCsv = AttachmentText(w, "Recent Logon Failures Report.CSV");
        EXPECT_TRUE(failuresCsv.contains("\n" + tag + "bad\t\"CN="));
        EXPECT_EQ(failuresCsv.count("CN="), 1) << failuresCsv.toStdString();
        for (const ParsedMail* mail : {&d, &w})
            for (const MimeAttachment& a : mail->attachments)
                if (a.fileName.endsWith(".PDF")) {
                    EXPECT_TRUE(a.content.startsWith("%PDF-")) << a.fileName.toStdString();
                }

        // Wait for the run records before stopping, so the stop cuts nothing short.
        ASSERT_TRUE(program.WaitForTrace("visit \"" + F + "\": connected; alerted today", 1, kWaitMs))
            << program.output.toStdString();
        // One trace line for each schedule.
        ASSERT_TRUE(program.WaitForTrace("): mail sent", 2, kWaitMs)) << program.output.toStdString();
        EXPECT_TRUE(program.Stop()) << program.output.toStdString();
        // The journal's one line per finished run.
        EXPECT_EQ(program.output.count("info: "), 3) << program.output.toStdString();
        EXPECT_EQ(program.output.count("Tollwick: info: domain \"" + F +
                                       "\", alert: 3 reminders sent, 0 failed, 1 without a usable address; "
                                       "administrators' report sent; status mail sent\n"),
                  1);
        for (const QString& schedule : {"\"Daily " + tag + "\" (Daily " + at, "\"Weekly " + tag + "\" (Weekly " + at})
            EXPECT_EQ(program.output.count("Tollwick: info: domain \"" + F + "\", schedule " + schedule +
                                           "): 6 files attached, 1 of 1 recipients accepted\n"),
                      1)
                << schedule.toStdString();
        EXPECT_FALSE(program.output.contains(dc.adminPassword));
        EXPECT_FALSE(program.output.contains(smtp.password));
    }

    // The archive keeps the administrators' and the schedules' mails.
    const QStringList alertCopies = FilesIn(JoinPath({root.Path(), "AlertDatafiles", F, "Success"}));
    EXPECT_EQ(alertCopies.filter(QRegularExpression("^Notification .*\\.eml$")).size(), 1)
        << alertCopies.join(", ").toStdString();
    EXPECT_EQ(alertCopies.filter(QRegularExpression("^Users mail Status .*\\.eml$")).size(), 1);
    // Together with the two filters above, this shows that the users' own reminders are not
    // archived.
    EXPECT_EQ(alertCopies.size(), 2);
    const QStringList scheduleCopies = FilesIn(JoinPath({root.Path(), "ScheduleDatafile", F, "Success"}));
    ASSERT_EQ(scheduleCopies.size(), 2) << scheduleCopies.join(", ").toStdString();
    // The sorted listing puts Daily before Weekly.
    EXPECT_TRUE(scheduleCopies[0].startsWith("Daily " + tag + " "));
    EXPECT_TRUE(scheduleCopies[1].startsWith("Weekly " + tag + " "));
    EXPECT_FALSE(QFileInfo::exists(JoinPath(root.Path(), "test")));

    // Second start on the same data root the same day: a few cycles, nothing sent.
    {
        Program again(root.Path(), dc.caFile, smtp.caFile);
        ASSERT_TRUE(again.Start());
        // Ten visits give the alert and the schedules ten chances to run again; without this wait
        // the checks for missing output would pass before the program had done anything.
        ASSERT_TRUE(again.WaitForTrace("visit \"" + F + "\": connected; alerted today", 10, kWaitMs))
            << again.output.toStdString();
        EXPECT_FALSE(again.output.contains("running the alert")) << again.output.toStdString();
        // Matches any trace of a schedule's mail that begins this way, not just "mail sent".
        EXPECT_FALSE(again.output.contains("): mail ")) << again.output.toStdString();
        EXPECT_FALSE(again.output.contains("info: ")) << again.output.toStdString();
        EXPECT_TRUE(again.Stop()) << again.output.toStdString();
    }
    // Read without waiting, and counted over both starts, so a duplicate from either one shows
    // here.
    for (const char* who : {"d1", "d3", "d7"}) EXPECT_EQ(smtp.Messages(address(who)).size(), 1u) << who;
    for (const char* who : {"d14", "d40", "nev", "must", "exp", "bad"})
        EXPECT_TRUE(smtp.Messages(address(who)).empty()) << who;
    EXPECT_EQ(smtp.Messages(admins).size(), 2u);
    EXPECT_EQ(smtp.Messages(dailyTo).size(), 1u);
    EXPECT_EQ(smtp.Messages(weeklyTo).size(), 1u);
    // The same counts as after the first start: the second added no copies.
    EXPECT_EQ(FilesIn(JoinPath({root.Path(), "AlertDatafiles", F, "Success"})).size(), 2);
    EXPECT_EQ(FilesIn(JoinPath({root.Path(), "ScheduleDatafile", F, "Success"})).size(), 2);

    // Comes last, since both starts read these users from the domain controller.
    dc.DeleteSubtree(ou);
}

}  // namespace
}  // namespace ok::test
