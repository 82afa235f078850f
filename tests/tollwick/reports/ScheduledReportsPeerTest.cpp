// The scheduled-report run against the test domain controller and the SMTP
// server: a daily and a weekly schedule deliver their CSV, HTML and PDF files
// with the right rows, the scratch folder is gone and the archive holds the copies.

#include "MimeParts.h"
#include "ReportRunHarness.h"

#include "Tollwick/directory/SchedulerDirectory.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "platform/Folders.h"
#include "platform/TimeTexts.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ok::test {
namespace {

using namespace ok::tollwick;

// The order matters: the tests compare attachment names as a list, with CSV, HTML and PDF of one
// report kind before the next kind.
QStringList Formats(const QString& title)
{
    return {title + QStringLiteral(".CSV"), title + QStringLiteral(".HTML"), title + QStringLiteral(".PDF")};
}

// Both peers up, their CAs trusted by the directory library and the mail core.
bool PeersReady(const SambaFixture& dc, const SmtpFixture& smtp)
{
    // Returns before the environment is touched when either server is down. Once set, the two
    // variables stay for the rest of the process, so the later test uses them as well.
    if (!dc.IsUp() || !smtp.IsUp()) return false;
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    setenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit().constData(), 1);
    return true;
}

// The domain with the test domain controller's administrator, mailing
// through the test SMTP server (STARTTLS with login).
DomainSetup PeerDomain(const SambaFixture& dc, const SmtpFixture& smtp)
{
    DomainSetup setup;
    setup.user = dc.adminUser;
    setup.password = dc.adminPassword;
    setup.server = dc.host;
    setup.email = {smtp.host,
                   QString::number(smtp.starttlsPort),
                   QStringLiteral("Yes"),
                   smtp.user,
                   smtp.password,
                   QStringLiteral("No"),
                   QStringLiteral("scheduler@oktest.lan")};
    return setup;
}

// Creates six users in an OU of its own, each with a password state that belongs in certain
// reports, stores two schedules for them and runs once. The mails are then fetched from the SMTP
// server and read back with ParseMail, so the checks cover what was really delivered.
TEST(ScheduledReportsPeerTest, DailyAndWeeklySchedulesDeliverTheirReports)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(PeersReady(dc, smtp));

    // Keeps the names of one run apart from what earlier runs left on the shared servers. The
    // remainder has at most eight digits and repeats after 100,000 seconds, a little under 28
    // hours.
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
    const QDateTime now = QDateTime::currentDateTime();
    const QString ou = dc.AddOu(dc.baseDn, QStringLiteral("Reports") + tag);
    ASSERT_FALSE(ou.isEmpty());
    auto name = [&](const char* n) { return QString::fromLatin1(n) + tag; };
    // The dates sort these users for the checks below. A password set 27 days ago is still to
    // expire, one set 35 days ago has expired, and one set 2 days ago lies in the weekly report's
    // window of 7 days. The last user had a bad password an hour ago, inside that report's window
    // of 1 day.
    const std::vector<TestUser> underPso = {
        {ou, name("soon"), name("soon") + QStringLiteral("@oktest.lan"), 512, FileTimeOf(now.addDays(-27)), {}, {}, {}},
        {ou, name("expired"), QString(), 512, FileTimeOf(now.addDays(-35)), {}, {}, {}},
        {ou, name("changed"), QString(), 512, FileTimeOf(now.addDays(-2)), {}, {}, {}},
        {ou, name("badpw"), QString(), 512, FileTimeOf(now.addDays(-20)), FileTimeOf(now.addSecs(-3600)), {}, {}},
    };
    // These two are created without the PSO. The value 0x10200 is the 512 of the other users plus
    // 0x10000, and its user is the one expected in the never-expire report. A set time of 0 marks
    // the user who must change the password at the next logon.
    const std::vector<TestUser> others = {
        {ou, name("never"), QString(), 0x10200, FileTimeOf(now.addDays(-10)), {}, {}, {}},
        {ou, name("must"), QString(), 512, 0, {}, {}, {}},
    };
    ASSERT_TRUE(dc.AddUsers(others));
    ASSERT_TRUE(
        dc.AddUsersUnderPso(underPso, QStringLiteral("ReportsGroup") + tag, QStringLiteral("ReportsPso") + tag, 3, 30));

    ReportRunHarness harness(now);
    const DomainSetup setup = PeerDomain(dc, smtp);
    const QString folder = harness.AddDomain(setup);
    // Limits the reports to this run's OU. Without it, users left by other tests would enter, and
    // the checks that expect exactly one row would fail.
    const OuScope scope = OuScope::Selected({QStringLiteral("Reports") + tag}, {ou});

    // The tag in the address lets the wait below find this run's mail alone among those the server
    // has stored.
    const QString dailyTo = QStringLiteral("daily-%1@example.org").arg(tag);
    // The time 00:00 makes the entry due at whatever hour the test runs. MakeSchedule has already
    // chosen the never-expire kind and CSV; the calls below add two kinds and two formats, which
    // gives nine attachments.
    ScheduleSettingFile daily =
        MakeSchedule(QStringLiteral("Daily ") + tag, {QStringLiteral("Daily;-;00:00;1/1/2014;-")});
    daily.Choose(ReportKind::ChangeAtNextLogon);
    daily.Choose(ReportKind::SoonToExpire, QStringLiteral("All"));
    daily.m_bHTML = daily.m_bPDF = true;
    daily.m_strRecipients = dailyTo;
    daily.m_ouScope = scope;
    harness.AddSchedule(folder, daily);

    const QString weeklyTo = QStringLiteral("weekly-%1@example.org").arg(tag);
    // The weekday comes from the same reading that sets the harness clock, so the entry is due
    // today even if midnight passes while the test runs.
    const QString today = EnglishWeekdayShortName(now.date().dayOfWeek());
    ScheduleSettingFile weekly =
        MakeSchedule(QStringLiteral("Weekly ") + tag, {QStringLiteral("Weekly;%1;00:00;1/1/2014;-").arg(today)},
                     ReportKind::Expired, QStringLiteral("All"));
    weekly.Choose(ReportKind::RecentLogonFailures, QStringLiteral("1"));
    weekly.Choose(ReportKind::PasswordChanged, QStringLiteral("7"));
    weekly.m_bHTML = weekly.m_bPDF = true;
    weekly.m_strRecipients = weeklyTo;
    weekly.m_ouScope = scope;
    harness.AddSchedule(folder, weekly);

    LdapSchedulerDirectory directory(&harness.clock);
    DispatchingMailSender mailer;
    // Must be set before the first Dlg() below, because the dialog receives its directory when it
    // is built. The account test and the report searches then use the same real directory.
    harness.realDirectory = &directory;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    run.RunScheduledReports(harness.Dlg());

    const StoredMails dailyMails = smtp.WaitForMessages(1, 30000, dailyTo);
    ASSERT_TRUE(dailyMails);
    const ParsedMail d = ParseMail(dailyMails[0].raw);
    EXPECT_EQ(d.subject, QStringLiteral("Report Daily ") + tag);
    EXPECT_EQ(AttachmentNames(d), Formats(QStringLiteral("Password Never Expire Users Report")) +
                                      Formats(QStringLiteral("Password Change At Next Logon Users Report")) +
                                      Formats(QStringLiteral("Soon To Expire Users Report")));
    const QString neverCsv = AttachmentText(d, QStringLiteral("Password Never Expire Users Report.CSV"));
    // Checks a row from its leading line feed: name, quoted DN and then the fixed text for a user
    // without a mail address, separated by tabs.
    EXPECT_TRUE(
        neverCsv.contains(QStringLiteral("\n%1\t\"CN=%1,%2\"\tmail address not specified !\t").arg(name("never"), ou)))
        << neverCsv.toStdString();
    EXPECT_FALSE(neverCsv.contains(name("soon")));
    const QString mustCsv = AttachmentText(d, QStringLiteral("Password Change At Next Logon Users Report.CSV"));
    EXPECT_TRUE(mustCsv.contains(name("must") + QStringLiteral("\t\"CN=")));
    EXPECT_TRUE(mustCsv.contains(QStringLiteral("\tMust Change at Next Logon\tN/A")));
    // Each row carries its user's DN, so one "CN=" means one row: the user with set time 0 and
    // nobody else.
    EXPECT_EQ(mustCsv.count(QStringLiteral("CN=")), 1);
    const QString soonCsv = AttachmentText(d, QStringLiteral("Soon To Expire Users Report.CSV"));
    EXPECT_TRUE(soonCsv.contains(QStringLiteral("\n%1\t\"CN=").arg(name("soon"))));
    EXPECT_TRUE(soonCsv.contains(QStringLiteral("\nSelected Days :\tAll Days\n")));
    // With "All", everyone whose password is still to expire: also the changed and badpw users.
    EXPECT_TRUE(soonCsv.contains(name("changed")));
    // None of the three has an expiry still ahead: one is past it, one has a password that never
    // expires, and one has no set time to count from.
    for (const char* n : {"expired", "never", "must"}) EXPECT_FALSE(soonCsv.contains(name(n))) << n;
    const QString soonHtml = AttachmentText(d, QStringLiteral("Soon To Expire Users Report.HTML"));
    EXPECT_TRUE(soonHtml.contains(QStringLiteral("<TD>%1</TD>").arg(name("soon"))));
    for (const MimeAttachment& a : d.attachments) {
        if (a.fileName.endsWith(QStringLiteral(".PDF"))) {
            // The PDF is checked by its leading signature alone; CSV and HTML are read as UTF-16
            // text above.
            EXPECT_TRUE(a.content.startsWith("%PDF-")) << a.fileName.toStdString();
        }
    }

    const StoredMails weeklyMails = smtp.WaitForMessages(1, 30000, weeklyTo);
    ASSERT_TRUE(weeklyMails);
    const ParsedMail w = ParseMail(weeklyMails[0].raw);
    EXPECT_EQ(AttachmentNames(w), Formats(QStringLiteral("Password Expired Users Report")) +
                                      Formats(QStringLiteral("Recent Logon Failures Report")) +
                                      Formats(QStringLiteral("Password Changed Users Report")));
    const QString expiredCsv = AttachmentText(w, QStringLiteral("Password Expired Users Report.CSV"));
    EXPECT_TRUE(expiredCsv.contains(QStringLiteral("\n%1\t\"CN=").arg(name("expired"))));
    // Set 27 days ago, this user has not yet expired; the 35-day user in the line above has.
    EXPECT_FALSE(expiredCsv.contains(name("soon")));
    const QString failuresCsv = AttachmentText(w, QStringLiteral("Recent Logon Failures Report.CSV"));
    EXPECT_TRUE(failuresCsv.contains(QStringLiteral("\n%1\t\"CN=").arg(name("badpw"))));
    EXPECT_EQ(failuresCsv.count(QStringLiteral("CN=")), 1);
    const QString changedCsv = AttachmentText(w, QStringLiteral("Password Changed Users Report.CSV"));
    EXPECT_TRUE(changedCsv.contains(QStringLiteral("\n%1\t\"CN=").arg(name("changed"))));
    // The window is 7 days, so a password set 27 days ago stays out and the one set 2 days ago is
    // listed.
    EXPECT_FALSE(changedCsv.contains(name("soon")));

    // The scratch folder is gone; the archive holds one copy of each mail.
    EXPECT_FALSE(QFileInfo::exists(JoinPath(harness.Root(), QStringLiteral("test"))));
    const QStringList copies = QDir(JoinPath({harness.Root(), QStringLiteral("ScheduleDatafile"),
                                              QStringLiteral("OKTEST.LAN"), QStringLiteral("Success")}))
                                   .entryList(QDir::Files, QDir::Name);
    // The listing is sorted by name, so Daily stands before Weekly. The checks cover the start of
    // each file name up to the blank after the schedule's name and leave the rest free.
    ASSERT_EQ(copies.size(), 2);
    EXPECT_TRUE(copies[0].startsWith(QStringLiteral("Daily ") + tag + QLatin1Char(' ')));
    EXPECT_TRUE(copies[1].startsWith(QStringLiteral("Weekly ") + tag + QLatin1Char(' ')));

    // Once a day: another run sends nothing.
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(smtp.Messages(dailyTo).size(), 1u);
    EXPECT_EQ(smtp.Messages(weeklyTo).size(), 1u);
    // One row for each of the two entries: the second run neither sent nor recorded anything.
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), 2);

    // Removes this run's OU with its users, since the domain controller is shared with other
    // tests.
    dc.DeleteSubtree(ou);
}

// A report due while the domain controller refuses the stored account is held,
// and the journal says so by schedule; once the administrator stores the
// right password the same day, it goes out. Its copy is not kept when the
// domain's archive is a link, and the journal names it.
TEST(ScheduledReportsPeerTest, AReportHeldByARefusedAccountGoesOutOnceTheAccountWorks)
{
    const SambaFixture& dc = SambaFixture::Get();
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(PeersReady(dc, smtp));

    const QString tag = QStringLiteral("held") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000000);
    ReportRunHarness harness(QDateTime::currentDateTime());
    DomainSetup setup = PeerDomain(dc, smtp);
    setup.user = tag;  // no such account: refused, and no real account's logons counted
    setup.password = QStringLiteral("Wrong-1");
    const QString folder = harness.AddDomain(setup);
    const QString to = tag + QStringLiteral("@example.org");
    ScheduleSettingFile schedule = MakeSchedule(tag, {QStringLiteral("Daily;-;00:00;1/1/2014;-")});
    schedule.m_strRecipients = to;
    harness.AddSchedule(folder, schedule);

    LdapSchedulerDirectory directory(&harness.clock);
    // The real sender is used here too, so the mail released later in the test has to arrive at
    // the SMTP server.
    DispatchingMailSender mailer;
    harness.realDirectory = &directory;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    run.RunScheduledReports(harness.Dlg());
    const QStringList held = harness.warnings.filter(QStringLiteral("is held"));
    ASSERT_EQ(held.size(), 1) << harness.warnings.join(QLatin1Char('\n')).toStdString();
    // Start and end of the warning are compared separately, which leaves the words between them
    // free to change.
    EXPECT_TRUE(held[0].startsWith(QStringLiteral("warning: domain \"OKTEST.LAN\", schedule \"%1\": the report due "
                                                  "at 00:00 (Daily) is held, because server \"%2\" refused the user "
                                                  "name or password (the account is tried again")
                                       .arg(tag, dc.host)))
        << held[0].toStdString();
    EXPECT_TRUE(
        held[0].endsWith(QStringLiteral("it is sent once the account works again today, and not at all if it "
                                        "does not before the day ends")));
    // A held report must not be recorded as run. If it were, the second run below would take it as
    // done for today and send nothing.
    EXPECT_TRUE(harness.Dlg().ScheduleRuns().isEmpty());

    // The archive of the domain is a link planted elsewhere.
    const TempDir outside;
    const QString archive =
        JoinPath({harness.Root(), QStringLiteral("ScheduleDatafile"), QStringLiteral("OKTEST.LAN")});
    // Creates the parent folder only; the last part of the path has to stay free for the link.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).absolutePath()));
    ASSERT_TRUE(QFile::link(outside.Path(), archive));

    // The administrator stores the right account: the report goes out.
    ASSERT_TRUE(
        WriteAdsSettingFile(AdsSettingFilePath(folder), {setup.domain, dc.adminUser, dc.adminPassword, dc.host}));
    run.RunScheduledReports(harness.Dlg());
    const StoredMails mails = smtp.WaitForMessages(1, 30000, to);
    ASSERT_TRUE(mails);
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), 1);
    // Still the one warning of the first run: a report that goes out is not said to be held.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("is held")).size(), 1);
    // The placeholder %1 stands twice in the text and is replaced in both places, once as the
    // schedule's name and once as the mail's.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("was not kept")),
              QStringList{QStringLiteral("warning: domain \"OKTEST.LAN\", schedule \"%1\": the copy of the mail "
                                         "\"%1\" was not kept: \"%2\" is a symbolic link, where a folder of the "
                                         "archive belongs; the mails of the domain go out all the same")
                              .arg(tag, archive)});
    // Nothing may be written through the link, although the mail itself was delivered.
    EXPECT_TRUE(QDir(outside.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace ok::test
