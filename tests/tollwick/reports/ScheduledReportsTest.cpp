// The scheduled-report run with a set clock, a fake directory and a mailer
// that records: which entries are due, what each report kind lists, and what
// a failure leaves behind.

#include "ReportRunHarness.h"

#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/FileModesBind.h"

#include <sys/stat.h>

namespace ok::test {
namespace {

using namespace ok::tollwick;

// ---------------------------------------------------------------------------
// Due table

struct DueCase {
    // Becomes the suffix of the test's name through the lambda at the end of the table, so it must
    // be unique and made of characters googletest allows there: letters, digits and underscores.
    const char* name;
    // Five fields separated by semicolons: type, days, time, start date and months. The start date
    // is day/month/year: on 1 April, 15/3/2014 has passed and 2/4/2014 is tomorrow.
    const char* entry;
    // An entry is due from its minute to the end of the day. For 09:00, a run at 08:59 sends
    // nothing, while runs at 09:00 and at 15:00 both send.
    QDateTime now;
    // The table fixes how strictly fields are read. Day names match in either case ("mon,WED"),
    // but the type word must be exact: "daily" and "Daily " do not run. June is matched by "June"
    // and not by "Jun", and "July" does not match July. A dash or an empty month field runs in no
    // month, while an entry with empty time and start date is due even at midnight.
    bool due;
};

// Holds no state of its own: each case builds its own harness, directory and mailer, so one case
// cannot mark another's entry as run.
class ScheduleDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(ScheduleDueTest, RunsExactlyTheDueEntries)
{
    const DueCase& c = GetParam();
    ReportRunHarness harness(c.now);
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("Weekly report"), {QString::fromLatin1(c.entry)}));
    // Two directories are in play. This one serves the run's searches and counts them in queries;
    // harness.accounts serves the dialog's account tests.
    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});

    // The result is 1 for this single domain whether or not its entry is due, so it says nothing
    // about mails sent. That is checked separately below.
    EXPECT_EQ(run.RunScheduledReports(harness.Dlg()), 1);
    EXPECT_EQ(mailer.mails.size(), c.due ? 1u : 0u);
    // An entry that is not for today costs no directory search.
    EXPECT_EQ(directory.queries, c.due ? 1 : 0);
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), c.due ? 1 : 0);
}

// 2 April 2014 is a Wednesday; 15 June 2014 a Sunday.
INSTANTIATE_TEST_SUITE_P(
    Entries, ScheduleDueTest,
    ::testing::Values(
        DueCase{"DailyBeforeItsTime", "Daily;-;09:00;1/1/2014;-", At(2014, 5, 5, 8, 59), false},
        DueCase{"DailyAtItsTime", "Daily;-;09:00;1/1/2014;-", At(2014, 5, 5, 9, 0), true},
        DueCase{"DailyLaterInTheDay", "Daily;-;09:00;1/1/2014;-", At(2014, 5, 5, 15, 0), true},
        DueCase{"StartDatePassed", "Daily;-;09:00;15/3/2014;-", At(2014, 4, 1, 10, 0), true},
        DueCase{"StartDateTomorrow", "Daily;-;09:00;2/4/2014;-", At(2014, 4, 1, 10, 0), false},
        DueCase{"StartDateToday", "Daily;-;09:00;1/4/2014;-", At(2014, 4, 1, 10, 0), true},
        DueCase{"StartYearLaterEarlierMonth", "Daily;-;09:00;1/1/2015;-", At(2014, 4, 1, 10, 0), false},
        DueCase{"WeeklyOnItsDay", "Weekly;Mon,Wed,Fri;07:30;1/1/2014;-", At(2014, 4, 2, 7, 30), true},
        DueCase{"WeeklyOffDay", "Weekly;Mon,Wed,Fri;07:30;1/1/2014;-", At(2014, 4, 1, 12, 0), false},
        DueCase{"WeeklyLowerCaseDays", "Weekly;mon,WED;07:30;1/1/2014;-", At(2014, 4, 2, 8, 0), true},
        DueCase{"WeeklySunday", "Weekly;Sun;07:30;1/1/2014;-", At(2014, 6, 15, 8, 0), true},
        DueCase{"TypeWordInOtherCase", "daily;-;09:00;1/1/2014;-", At(2014, 5, 5, 10, 0), false},
        DueCase{"TypeWordWithBlank", "Daily ;-;09:00;1/1/2014;-", At(2014, 5, 5, 10, 0), false},
        DueCase{"MonthlyEveryOnItsDay", "Monthly;1,15;09:00;1/1/2014;every", At(2014, 6, 15, 10, 0), true},
        DueCase{"MonthlyEveryOffDay", "Monthly;1,15;09:00;1/1/2014;every", At(2014, 6, 14, 10, 0), false},
        DueCase{"MonthlyNamedMonth", "Monthly;1,15;09:00;1/1/2014;Jan,June,Jul", At(2014, 6, 15, 10, 0), true},
        DueCase{"MonthlyOtherMonth", "Monthly;1,15;09:00;1/1/2014;Jan,Jul", At(2014, 6, 15, 10, 0), false},
        DueCase{"MonthlyJuneInThreeLetters", "Monthly;15;09:00;1/1/2014;Jun", At(2014, 6, 15, 10, 0), false},
        DueCase{"MonthlyJulyInFourLetters", "Monthly;15;09:00;1/1/2014;July", At(2014, 7, 15, 10, 0), false},
        DueCase{"MonthlyDash", "Monthly;15;09:00;1/1/2014;-", At(2014, 6, 15, 10, 0), false},
        DueCase{"MonthlyNoMonths", "Monthly;15;09:00;1/1/2014;", At(2014, 6, 15, 10, 0), false},
        DueCase{"MalformedTimeAndDate", "Daily;-;;;-", At(2014, 6, 15, 0, 0), true}),
    [](const ::testing::TestParamInfo<DueCase>& param) { return std::string(param.param.name); });

// What counts as already run is the entry with its time, not the schedule: each of the two entries
// has its own run on the same day, and a repeated pass adds nothing.
TEST(ScheduledReportsTest, AnEntryRunsOnceADayAndAgainTheNextDay)
{
    ReportRunHarness harness(At(2014, 5, 5, 9, 0));
    const QString folder = harness.AddDomain({});
    // Two entries of one schedule with different times run once each.
    harness.AddSchedule(
        folder, MakeSchedule(QStringLiteral("Daily report"),
                             {QStringLiteral("Daily;-;09:00;1/1/2014;-"), QStringLiteral("Daily;-;10:00;1/1/2014;-")}));
    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});

    run.RunScheduledReports(harness.Dlg());
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 1u);
    // At 10:00 both times have been reached, but 09:00 is already in the log, so just the 10:00
    // entry adds a mail.
    harness.clock.Set(At(2014, 5, 5, 10, 0));
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 2u);

    // A restart the same day reads the log back and sends nothing again.
    harness.Restart();
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 2u);
    // The newest run stands first, also after the log has been read back: 10:00 before 09:00.
    EXPECT_EQ(harness.Dlg().ScheduleRuns(),
              (QList<ScheduleRunRow>{{QStringLiteral("OKTEST.LAN"), QStringLiteral("Daily report"),
                                      QStringLiteral("Daily"), QStringLiteral("10:00")},
                                     {QStringLiteral("OKTEST.LAN"), QStringLiteral("Daily report"),
                                      QStringLiteral("Daily"), QStringLiteral("09:00")}}));

    // At 09:30 on the new day the 09:00 entry is due again and the 10:00 one is not yet, so the
    // count goes from 2 to 3 and not to 4.
    harness.clock.Set(At(2014, 5, 6, 9, 30));
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 3u);
}

// ---------------------------------------------------------------------------
// Report kinds: who enters each grid and with which cells

CSelDomainUsersInfo User(const QString& name, const QDateTime& now, std::optional<int> setDaysAgo,
                         std::optional<int> expiresInDays, const QString& mail = QString())
{
    // Builds a user whose times, texts and day count agree with each other. Without setDaysAgo the
    // user has no password set time at all, and without expiresInDays no expiry. A negative
    // expiresInDays puts the expiry in the past: 50 and -8 mean set 50 days ago and expired for 8
    // days.
    CSelDomainUsersInfo user;
    user.m_strName = name;
    user.m_strDN = QStringLiteral("CN=%1,OU=Staff,DC=oktest,DC=lan").arg(name);
    user.m_strMail = mail;
    if (setDaysAgo) {
        user.m_tPasswordLastSet = now.addDays(-*setDaysAgo);
        // The text is derived from the same time as the value, so a test can compare a report cell
        // with this field instead of repeating a date.
        user.m_strPasswordLastSet = user.m_tPasswordLastSet.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
        user.m_nDaysSinceSet = *setDaysAgo;
    }
    if (expiresInDays) {
        user.m_tPasswordExpiry = now.addDays(*expiresInDays);
        user.m_strPasswordExpiry = user.m_tPasswordExpiry.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    }
    return user;
}

// A user who does not enter the report has no cells, which gives an empty list here. A comparison
// with expected cells then fails with a readable difference instead of dereferencing an empty
// optional.
QStringList Texts(const std::optional<QList<ReportCell>>& cells)
{
    QStringList texts;
    if (cells)
        for (const ReportCell& cell : *cells) texts << ReportCellText(cell);
    return texts;
}

TEST(ScheduledReportRowTest, NeverExpireAndChangeAtNextLogonCells)
{
    TestClock clock(At(2014, 6, 2, 10, 0));
    CSelDomainUsersInfo never = User(QStringLiteral("ann"), clock.Now(), std::nullopt, std::nullopt);
    // This text is what puts a user into the never-expire report; the helper leaves it empty when
    // no expiry is given.
    never.m_strPasswordExpiry = QStringLiteral("Never Expired");
    // With no set time the fourth cell shows the must-change text and the fifth N/A, even though
    // the user is listed for a password that never expires. The flag itself is not set, so the
    // same user stays out of the next-logon report below.
    EXPECT_EQ(Texts(ScheduledReportRow(ReportKind::NeverExpires, never, std::nullopt, clock)),
              (QStringList{QStringLiteral("ann"), never.m_strDN, QStringLiteral("mail address not specified !"),
                           QStringLiteral("Must Change at Next Logon"), QStringLiteral("N/A")}));
    EXPECT_FALSE(ScheduledReportRow(ReportKind::ChangeAtNextLogon, never, std::nullopt, clock));

    CSelDomainUsersInfo must =
        User(QStringLiteral("bob"), clock.Now(), std::nullopt, std::nullopt, QStringLiteral("bob@oktest.lan"));
    // The flag alone decides entry into the next-logon report. The empty expiry text keeps the
    // same user out of the never-expire report.
    must.m_bMustChangePassword = true;
    EXPECT_EQ(Texts(ScheduledReportRow(ReportKind::ChangeAtNextLogon, must, std::nullopt, clock)),
              (QStringList{QStringLiteral("bob"), must.m_strDN, QStringLiteral("bob@oktest.lan"),
                           QStringLiteral("Must Change at Next Logon"), QStringLiteral("N/A")}));
    EXPECT_FALSE(ScheduledReportRow(ReportKind::NeverExpires, must, std::nullopt, clock));

    const CSelDomainUsersInfo set = [&] {
        CSelDomainUsersInfo u = User(QStringLiteral("cy"), clock.Now(), 12, std::nullopt);
        u.m_strPasswordExpiry = QStringLiteral("Never Expired");
        return u;
    }();
    // Skips name, DN and mail and compares the last two cells: a known set time appears as its
    // date text, followed by the days since then.
    EXPECT_EQ(Texts(ScheduledReportRow(ReportKind::NeverExpires, set, std::nullopt, clock)).mid(3),
              (QStringList{set.m_strPasswordLastSet, QStringLiteral("12")}));
}

// Checks entry alone, not cells. In each case days is the width of the window, counted back for
// expired, failed and changed passwords and forward for those soon to expire. No value means the
// window has no limit.
TEST(ScheduledReportRowTest, DayWindowsOfTheDatedKinds)
{
    TestClock clock(At(2014, 6, 2, 10, 0));
    const QDateTime now = clock.Now();
    struct Case {
        ReportKind kind;
        CSelDomainUsersInfo user;
        std::optional<int> days;
        bool enters;
    };
    // Guards against judging by the expiry time alone: this one lies a day in the past, yet the
    // text says the password never expires, and the user must not be listed as expired.
    CSelDomainUsersInfo never = User(QStringLiteral("n"), now, 3, std::nullopt);
    never.m_strPasswordExpiry = QStringLiteral("Never Expired");
    never.m_tPasswordExpiry = now.addDays(-1);  // a policy met after the set time leaves a time behind
    // The bad password was 2 days ago, so the user is outside a window of 1 day and inside one of
    // 3.
    CSelDomainUsersInfo failed = User(QStringLiteral("f"), now, 3, 39);
    failed.m_tBadPasswordTime = now.addDays(-2);
    failed.m_strBadPasswordTime = QStringLiteral("05/31/2014 10:00:00");
    // The cases stand in pairs around a limit. With 7 days, an expiry 8 days ago is out and one 6
    // days ago is in; likewise 6 and 8 days ahead for those soon to expire. A password set exactly
    // 7 days ago is already out, so that limit itself does not belong to the window. Without a
    // limit, 400 and 600 days still enter.
    const std::vector<Case> cases = {
        {ReportKind::Expired, User(QStringLiteral("e"), now, 50, -8), 7, false},
        {ReportKind::Expired, User(QStringLiteral("e"), now, 50, -6), 7, true},
        {ReportKind::Expired, User(QStringLiteral("e"), now, 50, -400), std::nullopt, true},
        {ReportKind::Expired, User(QStringLiteral("e"), now, 30, 12), std::nullopt, false},
        {ReportKind::Expired, never, std::nullopt, false},
        {ReportKind::SoonToExpire, User(QStringLiteral("s"), now, 30, 6), 7, true},
        {ReportKind::SoonToExpire, User(QStringLiteral("s"), now, 30, 8), 7, false},
        {ReportKind::SoonToExpire, User(QStringLiteral("s"), now, 30, 400), std::nullopt, true},
        {ReportKind::SoonToExpire, User(QStringLiteral("s"), now, 50, -1), std::nullopt, false},
        {ReportKind::SoonToExpire, User(QStringLiteral("s"), now, std::nullopt, std::nullopt), std::nullopt, false},
        {ReportKind::RecentLogonFailures, failed, 1, false},
        {ReportKind::RecentLogonFailures, failed, 3, true},
        {ReportKind::RecentLogonFailures, User(QStringLiteral("f"), now, 3, 39), std::nullopt, false},
        {ReportKind::PasswordChanged, User(QStringLiteral("p"), now, 7, 35), 7, false},
        {ReportKind::PasswordChanged, User(QStringLiteral("p"), now, 6, 36), 7, true},
        {ReportKind::PasswordChanged, User(QStringLiteral("p"), now, 600, -558), std::nullopt, true},
        {ReportKind::PasswordChanged, User(QStringLiteral("p"), now, std::nullopt, std::nullopt), std::nullopt, false},
    };
    // The cases have no names, so the message gives the index to find the failing one in the
    // table.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ScheduledReportRow(cases[i].kind, cases[i].user, cases[i].days, clock).has_value(), cases[i].enters)
            << "case " << i;
}

// Now is 10:00:00.500 and the expiry 10:00:00.000. Compared in milliseconds, the password would
// have expired half a second ago; the report has to see both as the same second, which is neither
// past nor ahead.
TEST(ScheduledReportRowTest, AnExpiryInTheCurrentSecondEntersNeitherExpiredNorSoonToExpire)
{
    const QDateTime second = At(2014, 6, 2, 10, 0);
    const TestClock clock(second.addMSecs(500));  // the clock has milliseconds, directory times none
    // Both with a window of 7 days and without a limit, since the two could take different paths
    // to the comparison.
    for (const std::optional<int> days : {std::optional<int>(7), std::optional<int>()}) {
        EXPECT_FALSE(ScheduledReportRow(ReportKind::Expired, User(QStringLiteral("e"), second, 5, 0), days, clock));
        EXPECT_FALSE(
            ScheduledReportRow(ReportKind::SoonToExpire, User(QStringLiteral("s"), second, 5, 0), days, clock));
    }
}

TEST(ScheduledReportRowTest, CellsOfTheDatedKinds)
{
    TestClock clock(At(2014, 6, 2, 10, 0));
    // Set 40 days ago and expired 2 days ago, with a failed logon an hour ago, so this one user
    // enters all three dated reports checked below.
    CSelDomainUsersInfo user = User(QStringLiteral("dee"), clock.Now(), 40, -2, QStringLiteral("dee@oktest.lan"));
    user.m_tBadPasswordTime = clock.Now().addSecs(-3600);
    user.m_strBadPasswordTime = QStringLiteral("06/02/2014 09:00:00");
    const QString set = user.m_strPasswordLastSet;
    const QString expiry = user.m_strPasswordExpiry;
    const QString dn = user.m_strDN;
    const QString mail = QStringLiteral("dee@oktest.lan");
    // The three kinds share name, DN, mail and the date texts but differ in their columns: expired
    // has five cells, failed logons seven with the failure time and the age in days, and changed
    // passwords six with the age.
    EXPECT_EQ(Texts(ScheduledReportRow(ReportKind::Expired, user, 30, clock)),
              (QStringList{QStringLiteral("dee"), dn, mail, set, expiry}));
    EXPECT_EQ(
        Texts(ScheduledReportRow(ReportKind::RecentLogonFailures, user, 1, clock)),
        (QStringList{QStringLiteral("dee"), dn, mail, user.m_strBadPasswordTime, set, QStringLiteral("40"), expiry}));
    EXPECT_EQ(Texts(ScheduledReportRow(ReportKind::PasswordChanged, user, std::nullopt, clock)),
              (QStringList{QStringLiteral("dee"), dn, mail, set, QStringLiteral("40"), expiry}));

    // A failed logon of a user who must change the password: no set time.
    CSelDomainUsersInfo fresh = User(QStringLiteral("eve"), clock.Now(), std::nullopt, std::nullopt);
    fresh.m_bMustChangePassword = true;
    fresh.m_tBadPasswordTime = user.m_tBadPasswordTime;
    fresh.m_strBadPasswordTime = user.m_strBadPasswordTime;
    // Here a missing set time gives an empty cell, unlike the never-expire report, which shows the
    // must-change text in its place. Age and expiry are N/A. Name and DN are skipped by mid(2).
    EXPECT_EQ(Texts(ScheduledReportRow(ReportKind::RecentLogonFailures, fresh, std::nullopt, clock)).mid(2),
              (QStringList{QStringLiteral("mail address not specified !"), fresh.m_strBadPasswordTime, QString(),
                           QStringLiteral("N/A"), QStringLiteral("N/A")}));
}

// The stored day text is either "All", a number, or "Custom" with a number. Text without a number
// counts as 0, and "1" keeps the plural word.
TEST(ScheduledReportRowTest, DaysCaption)
{
    EXPECT_EQ(DaysCaption(QStringLiteral("All")), QStringLiteral("All Days"));
    EXPECT_EQ(DaysCaption(QStringLiteral("1")), QStringLiteral("1 Days"));
    EXPECT_EQ(DaysCaption(QStringLiteral("Custom 45")), QStringLiteral("45 Days"));
    EXPECT_EQ(DaysCaption(QStringLiteral("x")), QStringLiteral("0 Days"));
}

// ---------------------------------------------------------------------------
// The mail of a due entry

TEST(ScheduledReportsTest, OneMailWithTheFilesOfEveryChosenKindAndFormat)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    DomainSetup setup;
    setup.email.m_strSmtpServer = QStringLiteral("smtp.oktest.lan");
    setup.email.m_strPassword = QStringLiteral("MailSecret");
    const QString folder = harness.AddDomain(setup);
    ScheduleSettingFile schedule = MakeSchedule(QStringLiteral("Mixed"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")});
    // MakeSchedule has already chosen the never-expire kind, so this adds a second one. Its day
    // text "Custom 10" must let in an expiry 5 days ahead and appear as "10 Days" in the file.
    schedule.Choose(ReportKind::SoonToExpire, QStringLiteral("Custom 10"));
    schedule.m_bPDF = true;
    // A subject of blanks counts as none: the mail below carries the default subject instead.
    schedule.m_strSubject = QStringLiteral("   ");
    schedule.m_ouScope =
        OuScope::Selected({QStringLiteral("A"), QStringLiteral("B")},
                          {QStringLiteral("OU=A,DC=oktest,DC=lan"), QStringLiteral("OU=B,DC=oktest,DC=lan")});
    harness.AddSchedule(folder, schedule);

    FakeDirectory directory;
    CSelDomainUsersInfo never = User(QStringLiteral("ann"), harness.clock.Now(), 3, std::nullopt);
    never.m_strPasswordExpiry = QStringLiteral("Never Expired");
    // One user for each kind: ann never expires and sam expires in 5 days, so each report can be
    // checked for the other's absence.
    directory.users = {never, User(QStringLiteral("sam"), harness.clock.Now(), 30, 5)};
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    run.RunScheduledReports(harness.Dlg());

    // The selected OUs are searched by their DNs, in the order stored. The search does not go down
    // into OUs below them, as the flag in the next line shows.
    EXPECT_EQ(directory.queriedOus, schedule.m_ouScope.m_arrOUDNs);
    EXPECT_FALSE(directory.lastSubtree);
    ASSERT_EQ(mailer.mails.size(), 1u);
    // A reference into the mailer's vector. It holds as long as no further mail is recorded, so a
    // new run in this test would have to come after its last use.
    const auto& sent = mailer.mails[0];
    EXPECT_EQ(sent.mail.subject, QStringLiteral("Ostrik Kestrana"));
    EXPECT_EQ(sent.mail.to, QStringLiteral("admin@oktest.lan"));
    EXPECT_EQ(sent.mail.kind, QStringLiteral("Mixed"));
    // The password reaches the mailer in clear, although the settings file on disk holds it
    // scrambled.
    EXPECT_EQ(sent.mail.account.password, QStringLiteral("MailSecret"));
    EXPECT_EQ(sent.places.archiveRoot,
              JoinPath({harness.Root(), QStringLiteral("ScheduleDatafile"), QStringLiteral("OKTEST.LAN")}));
    const QString test = JoinPath(harness.Root(), QStringLiteral("test"));
    // Files lie under the scratch folder by format, then domain, then title. Just CSV and PDF
    // appear because HTML was not chosen.
    EXPECT_EQ(sent.mail.Attachments(ReportKind::NeverExpires),
              (QStringList{JoinPath(test, QStringLiteral("CSV/OKTEST.LAN/Password Never Expire Users Report.CSV")),
                           JoinPath(test, QStringLiteral("PDF/OKTEST.LAN/Password Never Expire Users Report.PDF"))}));
    EXPECT_EQ(sent.mail.Attachments(ReportKind::SoonToExpire).size(), 2);
    // Two kinds with two formats give four files in mail order: 0 and 1 are CSV and PDF of the
    // never-expire report, 2 and 3 those of the soon-to-expire report.
    ASSERT_EQ(sent.files.size(), 4);
    // Read from the bytes recorded at the send. A byte-order mark in front does no harm, because
    // the checks search inside the text.
    const QString neverCsv =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(sent.files[0].constData()), sent.files[0].size() / 2);
    // The OUs are listed by name, joined with a semicolon. An empty line then separates the
    // heading from the column titles.
    EXPECT_TRUE(neverCsv.contains(QStringLiteral("\nSelected OUs :\tA;B\n\nNAME\tOU NAME")));
    EXPECT_TRUE(
        neverCsv.contains(QStringLiteral("ann\t\"CN=ann,OU=Staff,DC=oktest,DC=lan\"\tmail address not specified !\t")));
    EXPECT_FALSE(neverCsv.contains(QStringLiteral("sam")));
    const QString soonCsv =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(sent.files[2].constData()), sent.files[2].size() / 2);
    EXPECT_TRUE(soonCsv.contains(QStringLiteral("\nSelected Days :\t10 Days\n")));
    EXPECT_TRUE(soonCsv.contains(QStringLiteral("\nsam\t")));
    EXPECT_TRUE(sent.files[1].startsWith("%PDF-"));
}

// ---------------------------------------------------------------------------
// Failures

TEST(ScheduledReportsTest, FailedQueryOrAccountTestSendsAndRecordsNothing)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    harness.AddSchedule(harness.AddDomain({}),
                        MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    FakeDirectory directory;
    directory.users = {User(QStringLiteral("ann"), harness.clock.Now(), 3, 5)};
    // First failure: the account test passes but the search does not. No mail goes out and nothing
    // is recorded, so the entry stays due for the next run.
    directory.fail = true;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});

    run.RunScheduledReports(harness.Dlg());
    EXPECT_TRUE(mailer.mails.empty());
    EXPECT_TRUE(harness.Dlg().ScheduleRuns().isEmpty());

    directory.fail = false;
    harness.accounts.result = AccountTestResult::Failed;
    harness.accounts.cause = BindFailureKind::CertificateUntrusted;
    // Kept to show the order of the steps: the account is tested before any search, so with a
    // failing account the count must not grow.
    const int queries = directory.queries;
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(directory.queries, queries);
    EXPECT_TRUE(mailer.mails.empty());
    EXPECT_TRUE(harness.Dlg().ScheduleRuns().isEmpty());
    // The journal says why, without -v.
    ASSERT_FALSE(harness.warnings.isEmpty());
    EXPECT_TRUE(harness.warnings.last().contains(QStringLiteral("is not trusted")))
        << harness.warnings.last().toStdString();

    // The next run retries and succeeds.
    harness.accounts.result = AccountTestResult::Ok;
    // The clock has stood still since the failure. An untrusted certificate, unlike a refused
    // password, does not put the account off for an hour, so the next run tries again at once.
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 1u);
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), 1);
}

// A refused account counts a failed logon at every bind: the visits and the
// worker together try it once, then again only after an hour, at once when its
// stored settings change.
TEST(ScheduledReportsTest, ARefusedAccountIsTriedAtMostOnceAnHourByVisitsAndWorkerTogether)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    harness.accounts.result = AccountTestResult::InvalidCredentials;
    // Sets the time and then goes both ways that can test the account. The timer visit comes
    // first, so in the first cycle it uses up the one try, and the run after it has to respect the
    // result.
    const auto pass = [&](int hour, int minute) {  // one cycle: the visits, then the worker
        harness.clock.Set(At(2014, 6, 2, hour, minute));
        harness.Dlg().OnTimer(kTimerVisit);
        run.RunScheduledReports(harness.Dlg());
    };
    // Ten cycles from 10:00 to 10:09 make twenty chances to bind, and one is taken.
    for (int minute = 0; minute < 10; ++minute) pass(10, minute);
    EXPECT_EQ(harness.accounts.tested.size(), 1);
    // The hour counts from the first try at 10:00: 59 minutes later is too early, and exactly 60
    // minutes later the account is tried again.
    pass(10, 59);
    EXPECT_EQ(harness.accounts.tested.size(), 1);
    pass(11, 0);
    EXPECT_EQ(harness.accounts.tested.size(), 2);

    // The administrator stores the mended password: tried at the next pass.
    harness.accounts.result = AccountTestResult::Ok;
    DomainSetup mended;
    mended.password = QStringLiteral("Mended-2");
    // Written straight to the domain's folder under the data root, as a change made from outside
    // while the dialog is alive.
    ASSERT_TRUE(
        WriteAdsSettingFile(AdsSettingFilePath(JoinPath({harness.Root(), QStringLiteral("info"), mended.domain})),
                            {mended.domain, mended.user, mended.password, mended.server}));
    // One minute after the second refusal, far less than an hour: the changed file alone explains
    // this try.
    pass(11, 1);
    EXPECT_EQ(mailer.mails.size(), 1u);
    EXPECT_TRUE(directory.queries > 0);
}

// A report that falls due while the domain's account is refused is held:
// said once a schedule and day (each held schedule, also when the account is
// not tried again), with the reason and what becomes of it, and sent once the
// account works again that day. A report not yet due says nothing.
TEST(ScheduledReportsTest, AReportHeldByARefusedAccountIsSaidOnceAScheduleAndSentWhenItWorks)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));  // a Monday
    const QString folder = harness.AddDomain({});
    // Two entries of one schedule: one warning for the schedule.
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("Morning"), {QStringLiteral("Daily;-;09:00;1/1/2014;-"),
                                                                         QStringLiteral("Daily;-;09:30;1/1/2014;-")}));
    harness.AddSchedule(folder,
                        MakeSchedule(QStringLiteral("Monday"), {QStringLiteral("Weekly;Mon;08:00;1/1/2014;-")}));
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("Late"), {QStringLiteral("Daily;-;10:30;1/1/2014;-")}));
    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    harness.accounts.result = AccountTestResult::InvalidCredentials;

    // The account's own warning comes once for each refused try. The held lines come in addition,
    // one for each schedule that has a due report.
    const QString refused = QStringLiteral(
        "warning: domain \"OKTEST.LAN\": the account test of the stored directory account failed: server "
        "\"dc.oktest.lan\" refused the user name or password; no schedule runs until it succeeds; tried again when "
        "its settings change or after an hour");
    // Builds the expected line for one schedule. The last argument is empty when the account was
    // refused in this same run, and " at an earlier try" when the run relies on a refusal from
    // before.
    const auto held = [](const char* schedule, const char* time, const char* type, const char* when) {
        return QStringLiteral(
                   "warning: domain \"OKTEST.LAN\", schedule \"%1\": the report due at %2 (%3) is held, "
                   "because server \"dc.oktest.lan\" refused the user name or password%4 (the account is "
                   "tried again when its settings change or after an hour); it is sent once the account "
                   "works again today, and not at all if it does not before the day ends")
            .arg(QLatin1String(schedule), QLatin1String(time), QLatin1String(type), QLatin1String(when));
    };
    run.RunScheduledReports(harness.Dlg());
    // At 10:00 both Morning entries are due, but the one line names the earlier time, 09:00.
    // Monday stands before Morning although it was added later, so the order is not that of
    // creation. Late is due at 10:30 and is not mentioned.
    QStringList expected = {refused, held("Monday", "08:00", "Weekly", ""), held("Morning", "09:00", "Daily", "")};
    EXPECT_EQ(harness.warnings, expected);
    // Not tried again within the hour: a report that falls due meanwhile is
    // held all the same; the others are not said again.
    harness.clock.Set(At(2014, 6, 2, 10, 30));
    // Half an hour after the refusal the account is left alone, as the count of tests shows. Late
    // has now become due and gets its line all the same.
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(harness.accounts.tested.size(), 1);
    expected << held("Late", "10:30", "Daily", " at an earlier try");
    EXPECT_EQ(harness.warnings, expected);
    EXPECT_TRUE(mailer.mails.empty());

    // The next day: said again.
    harness.clock.Set(At(2014, 6, 3, 9, 15));
    run.RunScheduledReports(harness.Dlg());
    expected << refused << held("Morning", "09:00", "Daily", "");
    EXPECT_EQ(harness.warnings, expected);

    // The account works again that day: the held reports go out.
    harness.accounts.result = AccountTestResult::Ok;
    // Exactly an hour after the last refusal, so the account is tried again. The 09:00 and 09:30
    // entries of Morning are both due and give two mails; Late waits until 10:30.
    harness.clock.Set(At(2014, 6, 3, 10, 15));
    run.RunScheduledReports(harness.Dlg());
    ASSERT_EQ(mailer.mails.size(), 2u);
    EXPECT_EQ(mailer.mails[0].mail.kind, QStringLiteral("Morning"));
    EXPECT_EQ(mailer.mails[1].mail.kind, QStringLiteral("Morning"));
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), 2);
    // The filter takes out the "info:" lines of the sent mails; no further warning may have been
    // added.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("warning:")), expected);
}

// A symbolic link planted under the data root, where a report file or one of
// its folders goes, is never followed; the files that are written are owner-only.
TEST(ScheduledReportsTest, ReportFilesFollowNoSymbolicLinkBelowTheDataRoot)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    const TempDir outside;
    const QString target = outside.FilePath(QStringLiteral("target.pdf"));
    ASSERT_TRUE(WriteFileBytes(target, "keep"));
    const QString pdfFolder = JoinPath({harness.Root(), "test", "PDF", "DOM"});
    // Two places are prepared for a link: the PDF file itself inside a real folder, and the whole
    // CSV folder one level higher. A check of the last path element alone would miss the second.
    ASSERT_TRUE(QDir().mkpath(pdfFolder));
    ASSERT_TRUE(QFile::link(target, JoinPath(pdfFolder, "Soon To Expire Users Report.PDF")));
    ASSERT_TRUE(QFile::link(outside.Path(), JoinPath({harness.Root(), "test", "CSV"})));

    // Empty grids are enough, since the refusal depends on the path and not on the content.
    const SchedulerReportGrids grids;
    const QString title = QStringLiteral("Soon To Expire Users Report");
    const QDateTime now = harness.clock.Now();
    QString error;
    EXPECT_FALSE(WriteReportFile(grids, "", title, "DOM", "All", "All Days", "PDF", now, &error));
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    EXPECT_FALSE(WriteReportFile(grids, "", title, "DOM", "All", "All Days", "CSV", now, &error));
    // The HTML file is written in pieces as it is composed: a link at its path is refused too.
    const QString htmlFolder = JoinPath({harness.Root(), "test", "HTML", "DOM"});
    ASSERT_TRUE(QDir().mkpath(htmlFolder));
    const QString htmlLink = JoinPath(htmlFolder, "Soon To Expire Users Report.HTML");
    ASSERT_TRUE(QFile::link(target, htmlLink));
    EXPECT_FALSE(WriteReportFile(grids, "", title, "DOM", "All", "All Days", "HTML", now, &error));
    EXPECT_TRUE(error.contains("symbolic link")) << error.toStdString();
    ASSERT_TRUE(QFile::remove(htmlLink));
    // Shows that the refusals came before any write: the target keeps its content, and nothing new
    // has appeared in the folder the CSV link points to.
    EXPECT_EQ(ReadFileBytes(target), "keep");
    EXPECT_EQ(QDir(outside.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"target.pdf"});

    for (const char* format : {"PDF", "HTML"}) {
        // Clears the planted link, so the PDF can be written as a plain file. The HTML link was
        // removed above.
        QFile::remove(JoinPath(pdfFolder, "Soon To Expire Users Report.PDF"));
        const std::optional<QString> path = WriteReportFile(grids, "", title, "DOM", "All", "All Days", format, now);
        ASSERT_TRUE(path) << format;
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &info), 0);
        // The mask takes off the file type bits and leaves the permissions: read and write for the
        // owner, nothing for group and others.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << format;
    }
}

// A search the server refuses stops only its entry, tried again after an
// hour; the domain's later schedules still run. A lost connection stops them all.
TEST(ScheduledReportsTest, ARefusedSearchStopsOnlyItsEntryForAnHour)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    const QString folder = harness.AddDomain({});
    ScheduleSettingFile selected = MakeSchedule(QStringLiteral("A"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")});
    // A selection makes this schedule search by OU, which is where the directory is told to fail.
    // Schedule B covers the whole domain and takes the other kind of search.
    selected.m_ouScope = OuScope::Selected({QStringLiteral("Gone")}, {QStringLiteral("OU=Gone,DC=oktest,DC=lan")});
    harness.AddSchedule(folder, selected);
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("B"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    FakeDirectory directory;
    directory.failOus = true;
    // Makes the failure a refusal by a server that still answers. That difference lets the run go
    // on to schedule B.
    directory.connectionFailed = false;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});

    run.RunScheduledReports(harness.Dlg());
    ASSERT_EQ(mailer.mails.size(), 1u);
    EXPECT_EQ(mailer.mails[0].mail.kind, QStringLiteral("B"));
    // One search for A, refused, and one for B. At 10:59 neither adds another: A waits out its
    // hour and B has already run today.
    EXPECT_EQ(directory.queries, 2);
    harness.clock.Set(At(2014, 6, 2, 10, 59));
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(directory.queries, 2);
    // 60 minutes after the refusal A is tried again. The third search and the second mail are both
    // A's.
    harness.clock.Set(At(2014, 6, 2, 11, 0));
    directory.failOus = false;
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(directory.queries, 3);
    ASSERT_EQ(mailer.mails.size(), 2u);
    EXPECT_EQ(mailer.mails[1].mail.kind, QStringLiteral("A"));
}

// A clock whose first reading is FIRST and every later one THEN.
class SteppingClock final : public ok::Clock {
public:
    SteppingClock(QDateTime first, QDateTime then) : m_first(std::move(first)), m_then(std::move(then)) {}
    // The post-increment makes reading 0 the first time and later readings the second. The counter
    // is mutable because Now() is const.
    QDateTime Now() const override { return m_reads++ == 0 ? m_first : m_then; }

private:
    QDateTime m_first, m_then;
    mutable int m_reads = 0;
};

// Midnight between two readings of the clock must neither run an entry twice
// on one day nor spend the next day's run.
TEST(ScheduledReportsTest, OneReadingOfTheClockDecidesAnEntry)
{
    ReportRunHarness harness(At(2014, 6, 2, 23, 59));
    harness.AddSchedule(harness.AddDomain({}),
                        MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;23:59;1/1/2014;-")}));
    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    // The 2 June run of the entry is now in the dialog's log, which the second run object below
    // shares through the same dialog.
    run.RunScheduledReports(harness.Dlg());
    ASSERT_EQ(mailer.mails.size(), 1u);

    // The first reading is 23:59:59 on 2 June and the following ones are midnight on 3 June.
    // Taking the time from the first and the date from a later one would see a 23:59 entry that is
    // due and has not run on 3 June, and would send it a minute after the last mail.
    const QDateTime lastSecond = At(2014, 6, 2, 23, 59).addSecs(59);
    const QDateTime nextDay = At(2014, 6, 3, 0, 0);
    harness.clock.Set(nextDay);
    SteppingClock stepping(lastSecond, nextDay);
    CScheduledReports acrossMidnight({&stepping, &directory, &mailer, {}, {}});
    acrossMidnight.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 1u);

    // Shows the other half of the rule: the crossing did not record a run for 3 June, so that
    // day's own run still takes place.
    harness.clock.Set(At(2014, 6, 3, 23, 59));
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 2u);
}

// Replaces the writer of report files with one that fails for HTML and passes the other formats on
// to the real function. This gives a partial failure without a full disk.
TEST(ScheduledReportsTest, AnUnwrittenReportIsLeftOutOfTheMailAndReported)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    ScheduleSettingFile schedule = MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")});
    schedule.m_bHTML = true;
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, schedule);
    FakeDirectory directory;
    RecordingMailer mailer;
    ScheduledReportServices services{&harness.clock, &directory, &mailer, {}, {}};
    services.writeReportFile = [](const SchedulerReportGrids& grids, const QString& range, const QString& title,
                                  const QString& domain, const QString& ous, const QString& days, const QString& format,
                                  const QDateTime& now, QString* error) -> std::optional<QString> {
        // Fails in the way the real writer reports it: the reason goes into error and no path
        // comes back. The reason then has to appear at the end of the warning.
        if (format == QLatin1String("HTML")) {
            *error = QStringLiteral("disk full");
            return std::nullopt;
        }
        return WriteReportFile(grids, range, title, domain, ous, days, format, now, error);
    };
    CScheduledReports run(services);
    run.RunScheduledReports(harness.Dlg());

    // The file that could not be written is left out; the mail goes with the
    // others, the entry counts as run, and the administrator is told once;
    // the run's info line counts what went out.
    ASSERT_EQ(mailer.mails.size(), 1u);
    EXPECT_EQ(mailer.mails[0].mail.AllAttachments().size(), 1);  // the CSV that was written
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), 1);
    ASSERT_EQ(harness.warnings.size(), 2);
    EXPECT_EQ(harness.warnings[0].toStdString(),
              "warning: domain \"OKTEST.LAN\", schedule \"R\": the report \"Password Never Expire Users Report\" "
              "(HTML) was not written and is left out of the mail: disk full");
    EXPECT_EQ(harness.warnings[1].toStdString(),
              "info: domain \"OKTEST.LAN\", schedule \"R\" (Daily 09:00): 1 files attached, 1 of 1 recipients "
              "accepted");

    // The same failure again that day, and a mail the server refuses: one
    // more warning, of the other kind.
    mailer.result = false;
    // A copy with the same formats under a new name. R has already run today, so the next run
    // handles S alone, whose HTML file fails in the same way.
    ScheduleSettingFile second = schedule;
    second.m_strScheduleName = QStringLiteral("S");
    harness.AddSchedule(folder, second);
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(mailer.mails.size(), 2u);
    // Two lines more than before: the refused mail and its info line. The failed HTML file of S is
    // not said again, because the same failure was already reported for the domain that day.
    ASSERT_EQ(harness.warnings.size(), 4);
    EXPECT_TRUE(harness.warnings[2].contains(
        "schedule \"S\": the report mail was not accepted by the mail server (refused by the test)"))
        << harness.warnings[2].toStdString();
    EXPECT_TRUE(
        harness.warnings[3].endsWith("schedule \"S\" (Daily 09:00): 1 files attached, 0 of 1 recipients accepted"))
        << harness.warnings[3].toStdString();
}

// A failed mail counts as run for the day; one that the program's stop cut
// short is not recorded (the entry runs after the restart). The warning of a
// failed mail points to its copy under Failed only when the copy was written.
TEST(ScheduledReportsTest, AFailedMailCountsAsRunUnlessAStopCutItShort)
{
    // The third case sets copyKept as well, but its checks end before the warning text, so the
    // value has no effect on its result.
    const struct {
        const char* what;
        bool stopped;
        bool copyKept;
    } cases[] = {
        {"failed", false, true},
        {"failed, no copy kept", false, false},
        {"stopped while sending", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool stopped = c.stopped;
        ReportRunHarness harness(At(2014, 6, 2, 10, 0));
        harness.AddSchedule(harness.AddDomain({}),
                            MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
        FakeDirectory directory;
        RecordingMailer mailer;
        mailer.result = false;
        mailer.keepsFailedCopy = c.copyKept;
        // Called by the mailer during the send. Dlg() returns the existing dialog here, so the
        // stop reaches the one the run is working with.
        if (stopped) mailer.whileSending = [&harness] { harness.Dlg().RequestStop(); };
        CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
        run.RunScheduledReports(harness.Dlg());
        // The second run must add no mail in any case. After a failure the entry already counts as
        // run; after a stop the dialog is still stopping.
        run.RunScheduledReports(harness.Dlg());
        EXPECT_EQ(mailer.mails.size(), 1u);
        // The difference between the cases shows in the log alone: a failed mail is recorded, and
        // one cut short is not, which leaves it due after a restart.
        EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), stopped ? 0 : 1);
        if (stopped) continue;
        const QStringList refused = harness.warnings.filter(QStringLiteral("not accepted by the mail server"));
        ASSERT_EQ(refused.size(), 1) << harness.warnings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(refused[0].endsWith(c.copyKept ? QStringLiteral("the entry counts as run today, its copy is "
                                                                    "under Failed")
                                                   : QStringLiteral("the entry counts as run today, and no copy of "
                                                                    "it could be kept under Failed")))
            << refused[0].toStdString();
    }
}

// A mail server that does not answer in time: once one report mail has
// failed every way for it, the run's other mails to it (of any domain) are
// not tried; each counts as a failed mail does. An empty recipient list is
// said as such, not as the mail server's refusal.
TEST(ScheduledReportsTest, ASilentServerCostsOneMailsTriesAndNoRecipientIsSaidAsSuch)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    DomainSetup other;
    other.domain = QStringLiteral("OTHER.LAN");
    DomainSetup first;
    // The two domains write the server with different capitals. The silence found in the first
    // domain has to count for the second, so the names are compared without regard to case.
    first.email.m_strSmtpServer = QStringLiteral("Mail.OKTEST.LAN");
    other.email.m_strSmtpServer = QStringLiteral("mail.oktest.lan");  // one server, however written
    const QString due = QStringLiteral("Daily;-;09:00;1/1/2014;-");
    const QString folder = harness.AddDomain(first);
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("A"), {due}));
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("B"), {due}));
    const QString otherFolder = harness.AddDomain(other);
    ScheduleSettingFile nobody = MakeSchedule(QStringLiteral("Nobody"), {due});
    // A separator with blanks is not an empty string, but it splits into no recipient at all.
    nobody.m_strRecipients = QStringLiteral(" ; ");
    harness.AddSchedule(otherFolder, nobody);
    harness.AddSchedule(otherFolder, MakeSchedule(QStringLiteral("C"), {due}));
    FakeDirectory directory;
    RecordingMailer mailer;
    mailer.result = false;
    mailer.silent = true;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    run.RunScheduledReports(harness.Dlg());

    // The mailer records the mails handed over without a try as well, so these are told apart by
    // notTriedBecause.
    QStringList tried;
    for (const RecordingMailer::Recorded& r : mailer.mails)
        if (r.mail.notTriedBecause.isEmpty()) tried << r.mail.kind;
    // Four mails for four entries: A is tried and meets the silence, B and C are handed over
    // untried because of it, and Nobody is untried for want of a recipient.
    EXPECT_EQ(mailer.mails.size(), 4u);
    EXPECT_EQ(tried, QStringList({"A"})) << "OKTEST.LAN comes first";
    EXPECT_EQ(harness.Dlg().ScheduleRuns().size(), 4);
    const QStringList warnings = harness.warnings.filter(QStringLiteral("warning: "));
    // The summary of a domain follows the lines of its own mails and writes the server as that
    // domain does. The second one gives no reason in brackets, since no mail of OTHER.LAN was
    // tried, and the untried count leaves out Nobody, which has its own warning.
    EXPECT_EQ(warnings.join(QLatin1Char('\n')).toStdString(),
              "warning: domain \"OKTEST.LAN\", schedule \"A\": the report mail was not accepted by the mail server "
              "(refused by the test); the entry counts as run today, its copy is under Failed; the mail server did "
              "not answer in time, so the run's other report mails to it are not tried\n"
              "warning: domain \"OKTEST.LAN\", scheduled reports: the mail server \"Mail.OKTEST.LAN\" did not "
              "answer in time (refused by the test); report mails to it not tried after one had failed every way: 1 "
              "(schedule \"B\"); they count as run today, as a mail the server did not take does\n"
              "warning: domain \"OTHER.LAN\", schedule \"Nobody\": the schedule's recipient list is empty, so its "
              "report mail went to nobody; the entry counts as run today, its copy is under Failed; name the "
              "recipients in the schedule's e-mail page\n"
              "warning: domain \"OTHER.LAN\", scheduled reports: the mail server \"mail.oktest.lan\" did not "
              "answer in time; report mails to it not tried after one had failed every way: 1 (schedule \"C\"); "
              "they count as run today, as a mail the server did not take does");
}

TEST(ScheduledReportsTest, DomainsWithoutMailAccountAndUnsafeNamesArePassedOver)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    DomainSetup noMail;
    noMail.domain = QStringLiteral("NOMAIL.LAN");
    // Leaves out the e-mail settings file altogether. Both domains have a schedule called R, so
    // the archive path checked below shows which one was mailed.
    noMail.withEmail = false;
    harness.AddSchedule(harness.AddDomain(noMail),
                        MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    // A schedule whose stored name would leave the archive folder.
    ScheduleSettingFile sneaky = MakeSchedule(QStringLiteral("S"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")});
    harness.AddSchedule(folder, sneaky);
    // The name is stored at the very start of the file, and "S" is one character long, so
    // replacing one character changes the name inside while the file on disk is still called S.
    // The edit is made on the file because the name has to differ from the path it was written to.
    QString text = *Utf16LineFile::ReadText(ScheduleFilePath(folder, QStringLiteral("S")));
    text.replace(0, 1, QStringLiteral("../../S"));
    ASSERT_TRUE(WriteFileBytes(ScheduleFilePath(folder, QStringLiteral("S")), Utf16LineFile::Encode(text)));

    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    run.RunScheduledReports(harness.Dlg());
    ASSERT_EQ(mailer.mails.size(), 1u);
    EXPECT_EQ(mailer.mails[0].mail.kind, QStringLiteral("R"));
    EXPECT_TRUE(mailer.mails[0].places.archiveRoot.endsWith(QStringLiteral("/OKTEST.LAN")));
    // Passed over, but said in the journal.
    const QStringList passedOver = harness.warnings.filter(QStringLiteral("cannot be an archive file name"));
    ASSERT_EQ(passedOver.size(), 1) << harness.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(passedOver[0].contains(QStringLiteral("schedule \"../../S\""))) << passedOver[0].toStdString();
    // The domain without a mail account too: its schedules never run.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("e-mail account")),
              QStringList({"warning: domain \"NOMAIL.LAN\": the e-mail account settings are missing or cannot be read; "
                           "no alert or scheduled report mail is sent"}));
}

// A schedule file the scheduler cannot read (one the console left to another
// account) is passed over, and that is said; the domain's other schedules run.
TEST(ScheduledReportsTest, AScheduleFileThatCannotBeReadIsPassedOverAndSaid)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("R"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("T"), {QStringLiteral("Daily;-;09:00;1/1/2014;-")}));
    // Takes all permissions from the file but leaves it in the folder, so the listing still shows
    // T and just the reading fails.
    ASSERT_EQ(::chmod(QFile::encodeName(ScheduleFilePath(folder, QStringLiteral("T"))).constData(), 0), 0);

    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    {
        // Lives to the end of this block and covers the run alone. Its result is checked first,
        // since without it the denied read might not take place and the test would prove nothing.
        const FileModesBind modes;
        ASSERT_TRUE(modes.Ok());
        run.RunScheduledReports(harness.Dlg());
    }
    ASSERT_EQ(mailer.mails.size(), 1u);
    EXPECT_EQ(mailer.mails[0].mail.kind, QStringLiteral("R"));
    // T gets its own line and R is still mailed: one file that cannot be read does not end the
    // domain's run.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("cannot be read")),
              QStringList({"warning: domain \"OKTEST.LAN\", schedule \"T\": its file cannot be read; it is passed "
                           "over"}))
        << harness.warnings.join(QLatin1Char('\n')).toStdString();
}

// What stands in place of a domain's schedules' folder, or a schedule file
// that is there but cut short or damaged, would stop its reports in silence:
// said once a day, naming the file and what is wrong; a damaged file is not
// run by what is left of it. The other schedules and domains run.
TEST(ScheduledReportsTest, WhatCannotBeUsedIsSaidAndTheOtherSchedulesRun)
{
    const QString entry = QStringLiteral("Daily;-;09:00;1/1/2014;-");
    ScheduleSettingFile selected = MakeSchedule(QStringLiteral("T"), {entry});
    selected.m_ouScope = OuScope::Selected({QStringLiteral("Sales")}, {QStringLiteral("OU=Sales,DC=oktest,DC=lan")});
    const QString whole = EncodeScheduleSettingFile(selected);
    // Keeps the text in front of the first occurrence of the given piece and encodes it as the
    // file would be. If the piece is not found, left(-1) returns the whole text, so a change of
    // the file format would leave the case with an undamaged file.
    const auto cut = [&whole](const QString& before) { return Utf16LeBytes(whole.left(whole.indexOf(before))); };
    struct Case {
        const char* what;
        bool folder;  // in place of the schedules' folder, else of schedule T's file
        // Called after the real folder or file has been moved or removed, so the path is free. A
        // false result stops the test, which keeps a failed setup from looking like a failed
        // check.
        std::function<bool(const QString& path, const QString& outside)> setUp;
        QString says;  // %1: the path
    };
    // Turns fixed content into a setup function. The content is captured by value because the
    // returned function is called long after this one has ended.
    const auto bytes = [](const QByteArray& content) {
        return [content](const QString& path, const QString&) { return WriteFileBytes(path, content); };
    };
    const QString noReport = QStringLiteral(
        ", where its schedules' folder belongs; no scheduled report of the domain "
        "is sent");
    const QString unusable = QStringLiteral(", schedule \"T\": its file \"%1\" cannot be used: ");
    // The line numbers in the expected texts are positions in the encoded schedule file. A line
    // added to the format in front of the entry list or the OU block shifts them.
    const Case cases[] = {
        {"a FIFO", true, [](const QString& path, const QString&) { return MakeFifo(path); },
         "\"%1\" is a FIFO" + noReport},
        {"a socket", true, [](const QString& path, const QString&) { return MakeSocket(path); },
         "\"%1\" is a socket" + noReport},
        {"a link to a FIFO", true,
         [](const QString& path, const QString& outside) {
             return MakeFifo(JoinPath(outside, QStringLiteral("fifo"))) &&
                    QFile::link(JoinPath(outside, QStringLiteral("fifo")), path);
         },
         "\"%1\" is a symbolic link" + noReport},
        {"a link to a folder of schedules", true,
         [](const QString& path, const QString& outside) {
             // The link leads to the domain's real schedules, moved out of the data root. They
             // would run if the link were followed, so a refusal here shows that it is the link
             // that counts and not what lies behind it.
             return QDir().rename(path + QStringLiteral(".moved"), outside + QStringLiteral("/moved")) &&
                    QFile::link(outside + QStringLiteral("/moved"), path);
         },
         "\"%1\" is a symbolic link" + noReport},
        {"no closing \">\" (the OUs cut off)", false, bytes(cut(QStringLiteral(">\n[SELECTED]"))),
         unusable + "the entry list that opens at line 14 has no closing \">\": it is cut short"},
        {"cut in the OU block", false, bytes(cut(QStringLiteral("OU=Sales"))),
         unusable + "the OU block that opens at line 18 has no closing \">\" at line 21"},
        {"cut before the entry list", false, bytes(cut(QStringLiteral("<\n"))),
         unusable + "it ends before its entry list (line 14)"},
        {"zeros", false, bytes(QByteArray(512, '\0')), unusable + "line 1 holds a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRunHarness harness(At(2014, 6, 2, 10, 0));
        const TempDir outside;
        const QString folder = harness.AddDomain({});
        harness.AddSchedule(folder, MakeSchedule(QStringLiteral("R"), {entry}));
        harness.AddSchedule(folder, MakeSchedule(QStringLiteral("T"), {entry}));
        DomainSetup other;
        other.domain = QStringLiteral("OTHER.LAN");
        harness.AddSchedule(harness.AddDomain(other), MakeSchedule(QStringLiteral("O"), {entry}));
        const QString schedules = ScheduleFolderPath(folder);
        // T is the one damaged in the file cases; R stays whole to show that the rest of the
        // folder still runs.
        const QString path = c.folder ? schedules : ScheduleFilePath(folder, QStringLiteral("T"));
        if (c.folder)
            ASSERT_TRUE(QDir().rename(schedules, schedules + QStringLiteral(".moved")));
        else
            ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(c.setUp(path, outside.Path()));

        FakeDirectory directory;
        RecordingMailer mailer;
        CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
        run.RunScheduledReports(harness.Dlg());
        harness.clock.Set(At(2014, 6, 2, 10, 1));
        run.RunScheduledReports(harness.Dlg());
        QStringList sent;
        for (const RecordingMailer::Recorded& m : mailer.mails) sent << m.mail.kind;
        // Without the folder the whole domain is silent and only O of the other domain is sent.
        // With one damaged file, R of the same domain goes out too.
        EXPECT_EQ(sent, c.folder ? QStringList{QStringLiteral("O")}
                                 : QStringList({QStringLiteral("R"), QStringLiteral("O")}));
        // The two groups start differently: a folder text follows "domain" after a colon, while a
        // file text brings its own ", schedule" part. The ending about passing over belongs to the
        // file cases.
        const QString warning = QStringLiteral("warning: domain \"OKTEST.LAN\"") +
                                (c.folder ? QStringLiteral(": ") : QString()) + c.says.arg(path) +
                                (c.folder ? QString() : QStringLiteral("; it is passed over"));
        // Once, though the run came twice (the "info:" lines are the runs of the others).
        EXPECT_EQ(harness.warnings.filter(QStringLiteral("warning: ")).join(QLatin1Char('\n')).toStdString(),
                  warning.toStdString());
    }
}

// Schedules that report on nobody are said once a schedule and day, naming
// the missing OUs and what to change; each still runs as it did.
TEST(ScheduledReportsTest, ASelectionThatListsNobodyIsSaidOnceAScheduleAndDay)
{
    const QString entry = QStringLiteral("Daily;-;09:00;1/1/2014;-");
    const QString sales = QStringLiteral("OU=Sales,DC=oktest,DC=lan");
    const QString staff = QStringLiteral("OU=Staff,DC=oktest,DC=lan");
    const QString choose = QStringLiteral("choose its OUs again on the domain's Schedule Reports page");
    struct Case {
        const char* what;
        // The two lists run in parallel: a name and its DN stand at the same index. The warnings
        // show both, the name in quotes and the DN in brackets.
        QStringList names, dns;  // the selection
        // Given to the fake directory as goneOus. The schedule file itself still holds the full
        // selection.
        QStringList gone;        // of those, no longer in the directory
        QString says;            // after "warning: domain "OKTEST.LAN", schedule "T": "; empty: nothing
    } cases[] = {
        {"no OU under [SELECTED]",
         {},
         {},
         {},
         "the OU selection (\"[SELECTED]\") names no OU, so its report lists nobody (it is mailed all the same "
         "when due); " +
             choose},
        {"one of two OUs gone",
         {"Sales", "Staff"},
         {sales, staff},
         {staff},
         "selected OUs are no longer in the directory (renamed or deleted): \"Staff\" (" + staff +
             "); the run goes on for the other OUs; " + choose},
        {"every OU gone",
         {"Sales", "Staff"},
         {sales, staff},
         {sales, staff},
         "every selected OU is no longer in the directory (renamed or deleted): \"Sales\" (" + sales +
             "), \"Staff\" (" + staff + "); its report lists nobody; " + choose},
        {"every OU there", {"Sales"}, {sales}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportRunHarness harness(At(2014, 6, 2, 10, 0));
        const QString folder = harness.AddDomain({});
        ScheduleSettingFile schedule = MakeSchedule(QStringLiteral("T"), {entry});
        schedule.m_ouScope = OuScope::Selected(c.names, c.dns);
        harness.AddSchedule(folder, schedule);
        // A second schedule with the same selection shows that the warning is counted by schedule
        // and not by domain or by OU.
        ScheduleSettingFile other = MakeSchedule(QStringLiteral("U"), {entry});
        other.m_ouScope = schedule.m_ouScope;
        harness.AddSchedule(folder, other);
        FakeDirectory directory;
        directory.goneOus = c.gone;
        RecordingMailer mailer;
        CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
        run.RunScheduledReports(harness.Dlg());
        harness.clock.Set(At(2014, 6, 2, 10, 1));
        run.RunScheduledReports(harness.Dlg());
        // Each schedule's report is mailed once, as before.
        ASSERT_EQ(mailer.mails.size(), 2u);
        const QStringList warned = harness.warnings.filter(QStringLiteral("warning: "));
        // The last case is the counter-check: with all OUs present, no warning may appear.
        if (c.says.isEmpty()) {
            EXPECT_EQ(warned, QStringList());
            continue;
        }
        // The text of the case is joined before the name is filled in, so one line serves both
        // schedules; T is expected before U.
        const QString line = QStringLiteral("warning: domain \"OKTEST.LAN\", schedule \"%1\": ") + c.says;
        EXPECT_EQ(warned.join(QLatin1Char('\n')).toStdString(),
                  QStringList({line.arg(QStringLiteral("T")), line.arg(QStringLiteral("U"))})
                      .join(QLatin1Char('\n'))
                      .toStdString());
    }
}

// Two damaged schedule files of one domain are each named, once a day each.
TEST(ScheduledReportsTest, EachDamagedScheduleFileIsNamedOnceADay)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    const QString entry = QStringLiteral("Daily;-;09:00;1/1/2014;-");
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("R"), {entry}));
    // Encoded but not written through AddSchedule: S and T exist only as the damaged files made
    // below.
    const QString crlf = EncodeScheduleSettingFile(MakeSchedule(QStringLiteral("S"), {entry}));
    const QString s = ScheduleFilePath(folder, QStringLiteral("S"));
    const QString t = JoinPath(ScheduleFolderPath(folder), QStringLiteral("T"));
    // The replacement works on a copy, because replace() changes the string it is called on.
    ASSERT_TRUE(WriteFileBytes(s, Utf16LeBytes(QString(crlf).replace(QStringLiteral("\n"), QStringLiteral("\r\n")))));
    // 64 zero bytes read as UTF-16 are 32 NUL characters, so the first line already holds one.
    ASSERT_TRUE(WriteFileBytes(t, QByteArray(64, '\0')));

    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    run.RunScheduledReports(harness.Dlg());
    harness.clock.Set(At(2014, 6, 2, 10, 1));
    run.RunScheduledReports(harness.Dlg());
    // R alone is mailed, once over both runs.
    ASSERT_EQ(mailer.mails.size(), 1u);
    const QString line = QStringLiteral(
        "warning: domain \"OKTEST.LAN\", schedule \"%1\": its file \"%2\" cannot be "
        "used: %3; it is passed over");
    // The damage in each file is described by its own reason. The second run, a minute later, adds
    // nothing.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("warning: ")).join(QLatin1Char('\n')).toStdString(),
              QStringList({line.arg(QStringLiteral("S"), s,
                                    QStringLiteral("its line ends are CRLF (from line 1 on), where the console ends "
                                                   "each line with a line feed alone")),
                           line.arg(QStringLiteral("T"), t, QStringLiteral("line 1 holds a NUL character"))})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    // At 08:00 no entry is due yet, and still both files are named: the check of the files does
    // not wait for a due time. Two lines from each day make four.
    harness.clock.Set(At(2014, 6, 3, 8, 0));  // a new day: each said again
    run.RunScheduledReports(harness.Dlg());
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("cannot be used")).size(), 4);
}

// A schedules' folder the scheduler may not list runs no schedule: said
// once a day; the other domain's schedules run.
TEST(ScheduledReportsTest, ASchedulesFolderThatCannotBeListedIsSaid)
{
    ReportRunHarness harness(At(2014, 6, 2, 10, 0));
    const QString entry = QStringLiteral("Daily;-;09:00;1/1/2014;-");
    const QString folder = harness.AddDomain({});
    harness.AddSchedule(folder, MakeSchedule(QStringLiteral("R"), {entry}));
    DomainSetup other;
    other.domain = QStringLiteral("OTHER.LAN");
    harness.AddSchedule(harness.AddDomain(other), MakeSchedule(QStringLiteral("O"), {entry}));
    const QString schedules = ScheduleFolderPath(folder);
    // Write and search permission without read: a known path inside could still be opened, but the
    // folder cannot be listed. This makes the listing the step that fails.
    ASSERT_EQ(::chmod(QFile::encodeName(schedules).constData(), 0300), 0);

    FakeDirectory directory;
    RecordingMailer mailer;
    CScheduledReports run({&harness.clock, &directory, &mailer, {}, {}});
    {
        // As in the test of the unreadable file, limited to the block; here it covers both runs,
        // so that the second one meets the same refusal and must stay silent about it.
        const FileModesBind modes;
        ASSERT_TRUE(modes.Ok());
        run.RunScheduledReports(harness.Dlg());
        harness.clock.Set(At(2014, 6, 2, 10, 1));
        run.RunScheduledReports(harness.Dlg());
    }
    ::chmod(QFile::encodeName(schedules).constData(), 0700);
    // One mail over two runs, from the other domain. R never runs, because its schedules are found
    // by listing the folder.
    ASSERT_EQ(mailer.mails.size(), 1u);
    EXPECT_EQ(mailer.mails[0].mail.kind, QStringLiteral("O"));
    // Contains the system's own reason, "Permission denied", and appears once although both runs
    // met it.
    EXPECT_EQ(harness.warnings.filter(QStringLiteral("warning: ")),
              QStringList({"warning: domain \"OKTEST.LAN\": its schedules' folder \"" + schedules +
                           "\" is there, but it cannot be listed: Permission denied; no scheduled report of the "
                           "domain is sent until the scheduler may read it"}));
}

}  // namespace
}  // namespace ok::test
