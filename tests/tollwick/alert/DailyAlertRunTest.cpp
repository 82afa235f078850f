// The daily alert run with a fixed clock, a fake directory and a fake mail
// dispatcher: the rule tables, the column line, the exact mail texts, and
// what a failed account test or query must not do.

#include "AlertRunTestKit.h"
#include "Tollwick/DailyAlertRun.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "platform/SafeFiles.h"
#include "platform/TimeTexts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>

// Counts the calls of the C library's tzset, which has it look at the zone
// data again: Qt's local time makes one for every value it makes.
namespace {
std::atomic<int> g_zoneReads{0};
}  // namespace

extern "C" void tzset() noexcept
{
    ++g_zoneReads;
    using ZoneFunction = void (*)();
    static const auto real = reinterpret_cast<ZoneFunction>(dlsym(RTLD_NEXT, "tzset"));
    real();
}

namespace ok::tollwick {
namespace {

using ok::test::TestClock;

const QDateTime kNow(QDate(2030, 3, 10), QTime(12, 0, 0));

CSelDomainUsersInfo User(const QString& name, const QString& mail, qint64 secondsToExpiry)
{
    CSelDomainUsersInfo u;
    u.m_strName = name;
    u.m_strDN = "CN=" + name + ",OU=Staff,DC=corp,DC=example";
    u.m_strMail = mail;
    u.m_tPasswordLastSet = kNow.addSecs(secondsToExpiry).addDays(-42);
    u.m_strPasswordLastSet = FormatDirectoryTime(u.m_tPasswordLastSet);
    u.m_tPasswordExpiry = kNow.addSecs(secondsToExpiry);
    u.m_strPasswordExpiry = FormatDirectoryTime(u.m_tPasswordExpiry);
    return u;
}

constexpr qint64 kMin = 60, kHour = 3600, kDay = 86400;

NotificationFile Rule(const QString& rule, const QString& a, const QString& b = {}, const QString& c = {})
{
    NotificationFile settings;
    settings.m_strRuleType = rule;
    if (rule == "0") settings.m_strEveryDayDays = a;
    if (rule == "1") settings.m_strFirstDays = a, settings.m_strSecondDays = b, settings.m_strLastDays = c;
    if (rule == "2") settings.m_strOnlyWhenDays = a;
    return settings;
}

TEST(AlertRules, ReminderDayCountsFollowTheRule)
{
    const TestClock clock(kNow);
    struct Case {
        const char* what;
        NotificationFile settings;
        qint64 toExpiry;
        QList<int> expected;
    } cases[] = {
        {"rule 1, 6d23h: the 7-day reminder", Rule("1", "7", "3", "1"), 6 * kDay + 23 * kHour, {7}},
        {"rule 1, exactly 7 days: none", Rule("1", "7", "3", "1"), 7 * kDay, {}},
        {"rule 1, 30 minutes: the 1-day reminder", Rule("1", "7", "3", "1"), 30 * kMin, {1}},
        {"rule 1, 2d5h: the 3-day reminder", Rule("1", "7", "3", "1"), 2 * kDay + 5 * kHour, {3}},
        {"rule 1, 4 days: between the days", Rule("1", "7", "3", "1"), 4 * kDay, {}},
        {"rule 1, expired an hour ago", Rule("1", "7", "3", "1"), -kHour, {}},
        {"rule 1, the same day twice", Rule("1", "3", "3", "1"), 2 * kDay + kHour, {3, 3}},
        {"rule 0 N 14, 13 days", Rule("0", "14"), 13 * kDay, {14}},
        {"rule 0 N 14, one hour", Rule("0", "14"), kHour, {14}},
        {"rule 0 N 14, 14d1h", Rule("0", "14"), 14 * kDay + kHour, {}},
        {"rule 0 N 14, expired an hour ago", Rule("0", "14"), -kHour, {}},
        {"rule 2 N 5, 4d2h", Rule("2", "5"), 4 * kDay + 2 * kHour, {5}},
        {"rule 2 N 5, 5d2h", Rule("2", "5"), 5 * kDay + 2 * kHour, {}},
        {"rule 2 N 5, 3d", Rule("2", "5"), 3 * kDay, {}},
        {"rule text with a blank", Rule("0", "14"), kDay, {}},
        {"unknown rule", Rule("3", "14"), kDay, {}},
    };
    cases[14].settings.m_strRuleType = " 0";
    for (const Case& c : cases) {
        EXPECT_EQ(ReminderDayCounts(User("u", "u@corp.example", c.toExpiry), c.settings, clock), c.expected) << c.what;
    }
}

TEST(AlertRules, NeverExpiredAndUnknownExpiryAreNeverDue)
{
    const TestClock clock(kNow);
    CSelDomainUsersInfo never = User("n", "n@corp.example", kDay);
    never.m_strPasswordExpiry = "Never Expired";  // a time computed before the flag was read stays
    CSelDomainUsersInfo unknown = User("m", "m@corp.example", kDay);
    unknown.m_strPasswordExpiry.clear();
    unknown.m_tPasswordExpiry = {};
    for (const CSelDomainUsersInfo& u : {never, unknown}) {
        EXPECT_FALSE(ExpiresWithinDays(u, 14, clock)) << u.m_strName.toStdString();
        EXPECT_TRUE(ReminderDayCounts(u, Rule("0", "14"), clock).isEmpty());
    }
    // The report window: inside N days, not at its edge.
    EXPECT_TRUE(ExpiresWithinDays(User("a", "", 14 * kDay - 1), 14, clock));
    EXPECT_FALSE(ExpiresWithinDays(User("a", "", 14 * kDay), 14, clock));
}

TEST(AlertRules, RemainingTimeText)
{
    EXPECT_EQ(RemainingTimeText(kNow, kNow.addSecs(6 * kDay + 23 * kHour + 59 * kMin)), "6 days and 23 hours");
    EXPECT_EQ(RemainingTimeText(kNow, kNow.addSecs(30 * kMin)), "0 days and 0 hours");
    EXPECT_EQ(RemainingTimeText(kNow, kNow.addSecs(13 * kDay + 5 * kHour)), "13 days and 5 hours");
}

TEST(AlertRules, ColumnLine)
{
    struct Case {
        QString line;
        bool result;
        QStringList titles;
        QStringList keys;
    } cases[] = {
        {"<COLUMN NAMES><username;Mail;foo;passwordExpiredIn(days)>",
         true,
         {"Name", "Email Address", "Password Expires In(days)"},
         {"username", "Mail", "passwordExpiredIn(days)"}},
        {"<Column Names>username;mail;", false, {}, {}},
        {"<Columns><username;>", false, {}, {}},
        {"<column names><foo;bar;>", false, {}, {}},
        {"<Column Names><DistinguishedName;passwordLastSet;PasswordExpiryDate;username;username;>",
         true,
         {"OU Name", "Password Last Set", "Password Expiry Date", "Name", "Name"},
         {"DistinguishedName", "passwordLastSet", "PasswordExpiryDate", "username", "username"}},
    };
    for (const Case& c : cases) {
        ReportTable grid({{"old", 50}});
        QStringList keys;
        EXPECT_EQ(SetAlertColumns(grid, c.line, &keys), c.result) << c.line.toStdString();
        EXPECT_EQ(grid.ColumnTitles(), c.titles) << c.line.toStdString();
        EXPECT_EQ(keys, c.keys) << c.line.toStdString();
        for (int i = 0; i < grid.ColumnCount(); ++i) EXPECT_EQ(grid.Column(i).width, 100);
    }
}

// --- the whole run ---------------------------------------------------------

class FakeMailer final : public MailSender {
public:
    bool Send(OutgoingMail mail, const MailPlaces& places, QString* error) override
    {
        archiveRoot = places.archiveRoot;
        // The process is killed before this mail reaches the server.
        if (killAt == int(sent.size())) throw std::runtime_error("killed");
        sent.push_back(mail);
        // As the dispatcher: a mail not to be tried fails at once.
        const bool tried = mail.notTriedBecause.isEmpty();
        const bool ok = tried && !failFor.contains(mail.to) && !silent;
        if (!ok)
            *error = !tried ? mail.notTriedBecause : silent ? "timed out, every way" : "421 the test server is down";
        if (tried && silent && mail.noAnswerInTime) mail.noAnswerInTime();
        // As the dispatcher: a failed mail's copy, when asked for and written.
        if (!ok && mail.keepFailedCopy && mail.kind != "Users" && writesCopies && mail.failedCopyKept)
            mail.failedCopyKept();
        return ok;
    }
    std::vector<OutgoingMail> sent;
    QString archiveRoot;  // of the last mail
    QStringList failFor;
    bool silent = false;       // the server answers no mail in time
    bool writesCopies = true;  // false: the copy of a failed mail cannot be written
    int killAt = -1;
};

// Runs WORK while no file may grow past ROOM bytes: a full disk, as the
// writers see it.
void WithRoomFor(qsizetype room, const std::function<void()>& work)
{
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = rlim_t(room);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    work();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
}

class DailyAlertRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setup.account = {"corp.example", "svc", "pw", "dc1.corp.example"};
        setup.email =
            EmailSettingFile{"smtp.corp.example", "587", "Yes", "mailer", "s3cret", "Yes", "alerts@corp.example"};
        setup.notification.m_strAlertHour = "00";
        setup.notification.m_strAlertMinute = "00";
        setup.notification.m_strNotifyAdmin = "Yes";
        setup.notification.m_strCustomFlag = "Customtrue";
        setup.notification.m_strCustomDays = "14";
        setup.notification.m_strAdminAddresses = "admin1@corp.example;admin2@corp.example";
        setup.notification.m_strUserText = "Call <b>IT</b>.\r\nThanks";
        setup.notification.m_strTemplateName = "Mine";
        setup.notification.m_strNotifyUsers = "Yes";
        setup.notification.m_strRuleType = "1";
        setup.notification.m_strFirstDays = "7";
        setup.notification.m_strSecondDays = "3";
        setup.notification.m_strLastDays = "1";
        setup.templateName = "Mine";
        setup.columnLine = "<COLUMN NAMES><username;mail;passwordExpiredIn(days);PasswordExpiryDate;>";
    }

    // Writes the domain (unless it is there: then the run starts again over
    // the same data root) and runs its alert once on a new scheduler object.
    int Run()
    {
        if (F.isEmpty() || !QFileInfo::exists(root->FilePath("info/" + F)))
            F = test::WriteAlertDomain(root->Path(), setup);
        harness = std::make_unique<test::DlgHarness>(root->Path(), clock, nullptr);
        harness->dlg->OnInitDialog();
        return run.RunAlert(*harness->dlg, Alert());
    }

    // What the visit hands the run: the connection settings as stored.
    DomainAlert Alert() const
    {
        const std::optional<DomainConnectionSettings> account =
            ReadAdsSettingFile(AdsSettingFilePath(root->FilePath("info/" + F)));
        EXPECT_TRUE(account.has_value());
        return {F, account.value_or(DomainConnectionSettings{}), setup.notification};
    }

    QString ArchiveRoot() const { return root->FilePath("AlertDatafiles/CORP.EXAMPLE"); }

    // The kinds of the mails sent so far that asked for a failed copy; forgets them.
    QStringList TakeKeptCopies()
    {
        QStringList kept;
        for (const OutgoingMail& m : mailer.sent)
            if (m.kind != "Users" && m.keepFailedCopy) kept << m.kind;
        mailer.sent.clear();
        return kept;
    }

    std::unique_ptr<test::TempDir> root = std::make_unique<test::TempDir>();
    TestClock clock{kNow};
    test::FakeSchedulerDirectory directory;
    FakeMailer mailer;
    DailyAlertRun run{clock, directory, mailer};
    test::AlertDomainSetup setup;
    QString F;
    std::unique_ptr<test::DlgHarness> harness;
};

// What a ledger that cannot take an entry means for a restart.
const QString kLedgerLoses =
    "; the mails go out, but a restart today before the alert log records the run sends again every mail the "
    "ledger could not record, so free the space (or mend the file) before a restart";

const QString kAnchor = "<a href =\"https://www.kestrana.example\">www.kestrana.example</a>";
const QString kStamp = "10-Mar-2030,12:00 PM";

TEST_F(DailyAlertRunTest, MailsTheReportTheRemindersAndTheStatus)
{
    directory.users = {
        User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour),         // 7-day reminder
        User("Bob", "", 2 * kDay + 5 * kHour),                          // 3-day, no address
        User("Cy<b>", "cy@corp.example,boss@corp.example", 30 * kMin),  // 1-day, a list
        User("Dee", "dee@corp.example", 13 * kDay),                     // in the report only
        User("Eve", "eve@corp.example", 40 * kDay),                     // nowhere
        User("Fay", "fay@corp.example", 30 * kMin),                     // 1-day, send fails
    };
    directory.users[4].m_strPasswordExpiry = "Never Expired";
    mailer.failFor = {"fay@corp.example"};

    ASSERT_EQ(Run(), kAlertRunDone);
    EXPECT_FALSE(directory.queriedOus.has_value());  // "All": the whole domain
    EXPECT_EQ(directory.queriedAccount.password, "pw");
    EXPECT_TRUE(directory.tested.isEmpty());  // the visit tested the account
    ASSERT_EQ(mailer.sent.size(), 4u);        // report, Ann, Fay, status

    const OutgoingMail& report = mailer.sent[0];
    EXPECT_EQ(report.kind, "Notification");
    EXPECT_EQ(report.subject, "\"" + F + "\" Password Expiry Users Notification");
    EXPECT_EQ(report.to, "admin1@corp.example;admin2@corp.example");
    EXPECT_EQ(report.account,
              (mail::MailAccount{"smtp.corp.example", 587, true, "mailer", "s3cret", true, "alerts@corp.example"}));
    EXPECT_EQ(mailer.archiveRoot, ArchiveRoot());
    EXPECT_TRUE(QFileInfo(ArchiveRoot()).isDir());
    const QString reportRows =
        "<TABLE BORDER=1>\r\n<TR><TH>Name</TH><TH>Email Address</TH><TH>Password Expires In(days)</TH>"
        "<TH>Password Expiry Date</TH></TR>\r\n";
    EXPECT_TRUE(report.BodyText().startsWith(
        "<b>Ostrik Kestrana : " + kAnchor + "<br>Alert : Soon to Expire Users Report<br>Domain Name : " + F +
        "<br>Selected OUs: All<br>Selected Days: 14 Days<br>Generated on: " + kStamp + "</b><br><br>"))
        << report.BodyText().toStdString();
    EXPECT_FALSE(report.BodyText().contains("No users  found"));
    const ReportTable& grid = run.AdminAlertGrid();
    ASSERT_EQ(grid.RowCount(), 5);  // Ann, Bob, Cy, Dee, Fay
    EXPECT_EQ(grid.RowTexts(0), QStringList({"Ann", "ann@corp.example", "6 days and 23 hours",
                                             FormatDirectoryTime(kNow.addSecs(6 * kDay + 23 * kHour))}));
    EXPECT_EQ(grid.RowTexts(1)[1], "mail address not specified !");
    EXPECT_TRUE(report.BodyText().contains("Cy&lt;b&gt;"));
    EXPECT_FALSE(report.BodyText().contains("Cy<b>"));

    const OutgoingMail& ann = mailer.sent[1];
    EXPECT_EQ(ann.kind, "Users");
    EXPECT_EQ(ann.to, "ann@corp.example");
    EXPECT_EQ(ann.subject, "Password Expiry Notification");
    EXPECT_EQ(ann.BodyText(),
              "Hi Ann<br><br>Your password for account '<b>Ann</b>' will expire in <b>6 days and 23 "
              "hours</b>.Please change the password as soon as possible to prevent further logon problem "
              ".<br><br>Call <b>IT</b>.<br>Thanks");
    EXPECT_EQ(mailer.sent[2].to, "fay@corp.example");
    EXPECT_TRUE(mailer.sent[2].BodyText().contains("<b>0 days and 0 hours</b>"));

    const OutgoingMail& status = mailer.sent[3];
    EXPECT_EQ(status.kind, "Users mail Status");
    EXPECT_EQ(status.subject, "\"" + F + "\"Notify Users mail Status");
    EXPECT_EQ(status.to, setup.notification.m_strAdminAddresses);
    EXPECT_TRUE(status.BodyText().startsWith(
        "<b>Ostrik Kestrana : " + kAnchor + "<br>Notify Users Mail Status Report<br>Domain Name : " + F +
        "<br>Selected OUs: All<br>Generated on: " + kStamp + "</b><br><br><TABLE"));
    const ReportTable& st = run.MailStatusGrid();
    EXPECT_EQ(st.ColumnTitles(), QStringList({"Name", "OU Name", "Email Address", "Status (SendEmail)",
                                              "Password Last Set", "Password Expiry Date"}));
    ASSERT_EQ(st.RowCount(), 4);
    const CSelDomainUsersInfo& ann0 = directory.users[0];
    EXPECT_EQ(st.RowTexts(0), QStringList({"Ann", ann0.m_strDN, "ann@corp.example", " Send successfully !",
                                           ann0.m_strPasswordLastSet, ann0.m_strPasswordExpiry}));
    EXPECT_EQ(st.RowTexts(1).mid(0, 4),
              QStringList({"Bob", directory.users[1].m_strDN, " Email address not specified !", " Send failed !"}));
    EXPECT_EQ(st.RowTexts(2).mid(2, 2), QStringList({"cy@corp.example,boss@corp.example", " Send failed !"}));
    EXPECT_EQ(st.RowTexts(3).mid(2, 2), QStringList({"fay@corp.example", " Send failed !"}));

    // The journal: one warning with the server's reason, one line of what went out.
    EXPECT_EQ(harness->journal,
              QStringList({"warning: domain \"" + F +
                               "\", alert: 1 of 4 mails were not accepted by the mail server (421 the test server "
                               "is down); the alert counts as run today, the status mail names the failed reminders",
                           "info: domain \"" + F +
                               "\", alert: 1 reminders sent, 1 failed, 2 without a usable address; administrators' "
                               "report sent; status mail sent"}));
}

// On the system's clock, a run over many users has the zone data read once
// (at its start), not for every user and mail it compares times for.
TEST_F(DailyAlertRunTest, ARunReadsTheZoneDataOnceNotForEveryUser)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 50; ++i) {
        CSelDomainUsersInfo u = User(QStringLiteral("U%1").arg(i), QStringLiteral("u%1@corp.example").arg(i), 0);
        u.m_tPasswordExpiry = now.addSecs(6 * kDay + 23 * kHour);  // the 7-day reminder
        u.m_strPasswordExpiry = FormatDirectoryTime(u.m_tPasswordExpiry);
        directory.users.push_back(u);
    }
    const SystemClock systemClock;
    DailyAlertRun systemRun{systemClock, directory, mailer};
    F = test::WriteAlertDomain(root->Path(), setup);
    harness = std::make_unique<test::DlgHarness>(root->Path(), systemClock, nullptr);
    harness->dlg->OnInitDialog();
    g_zoneReads = 0;
    ASSERT_EQ(systemRun.RunAlert(*harness->dlg, Alert()), kAlertRunDone);
    EXPECT_EQ(mailer.sent.size(), 52u);  // the report, 50 reminders, the status
    EXPECT_LE(g_zoneReads.load(), 2);
}

TEST_F(DailyAlertRunTest, SelectedOusAreQueriedAndNamedEscaped)
{
    setup.notification.m_ouScope = OuScope::Selected({"Sales", "R<&>D"}, {"OU=Sales,DC=corp", "OU=R&D,DC=corp"});
    ASSERT_EQ(Run(), kAlertRunDone);
    ASSERT_TRUE(directory.queriedOus.has_value());
    EXPECT_EQ(*directory.queriedOus, QStringList({"OU=Sales,DC=corp", "OU=R&D,DC=corp"}));
    ASSERT_EQ(mailer.sent.size(), 1u);  // nobody: the report alone
    EXPECT_TRUE(mailer.sent[0].BodyText().contains("<br>Selected OUs: Sales;R&lt;&&gt;D<br>"));
    EXPECT_TRUE(mailer.sent[0].BodyText().endsWith("</TR>\r\n</TABLE>\r\nNo users  found  in given criteria."))
        << mailer.sent[0].BodyText().toStdString();
    EXPECT_EQ(harness->journal.filter("warning: "), QStringList());
    // An OU renamed or deleted since it was chosen is named; the run goes on.
    directory.goneOus = {"OU=R&D,DC=corp"};
    ASSERT_EQ(Run(), kAlertRunDone);
    EXPECT_EQ(harness->journal.filter("warning: "),
              QStringList("warning: domain \"" + F +
                          "\", alert: selected OUs are no longer in the directory (renamed or deleted): \"R<&>D\" "
                          "(OU=R&D,DC=corp); the run goes on for the other OUs; choose the OUs again on the domain's "
                          "Alert Configuration page and apply"));
}

TEST_F(DailyAlertRunTest, FailedQueryOrAccountSendsNothingAndAsksForARetry)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    directory.fail = true;
    EXPECT_EQ(Run(), kAlertRunFailed);
    EXPECT_TRUE(mailer.sent.empty());
    EXPECT_EQ(directory.queries, 1);
}

TEST_F(DailyAlertRunTest, ARunWhoseEveryMailFailedAsksForARetry)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    mailer.failFor = {"ann@corp.example", setup.notification.m_strAdminAddresses};
    EXPECT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(mailer.sent.size(), 3u);  // report, reminder, status: all tried

    // One mail accepted: the run counts as done, the status report names the failures.
    mailer.failFor = {"ann@corp.example"};
    root = std::make_unique<test::TempDir>();
    EXPECT_EQ(Run(), kAlertRunDone);

    // Nothing to send at all is no failure.
    setup.notification.m_strNotifyAdmin = "No";
    directory.users.clear();
    mailer.sent.clear();
    root = std::make_unique<test::TempDir>();
    EXPECT_EQ(Run(), kAlertRunDone);
    EXPECT_TRUE(mailer.sent.empty());
}

// A server that accepts and then does not answer in time: once the first
// mail has failed every way for it, the run's other mails are not tried,
// they count as failed, and the run waits for the next try, which sends them.
TEST_F(DailyAlertRunTest, AServerThatDoesNotAnswerInTimeCostsOneMailsTriesARun)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour),
                       User("Bob", "bob@corp.example", 6 * kDay + 23 * kHour),
                       User("Cy", "cy@corp.example", 30 * kMin)};
    mailer.silent = true;
    EXPECT_EQ(Run(), kAlertRunNoMailAccepted);
    QStringList tried;
    for (const OutgoingMail& m : mailer.sent)
        if (m.notTriedBecause.isEmpty()) tried << m.kind;
    EXPECT_EQ(tried, QStringList({"Notification"}));
    EXPECT_EQ(mailer.sent.size(), 5u);  // the report, three reminders, the status mail
    const ReportTable& status = run.MailStatusGrid();
    ASSERT_EQ(status.RowCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(status.RowTexts(row)[3], " Send failed !");
    EXPECT_EQ(harness->journal,
              QStringList({"warning: domain \"" + F +
                           "\", alert: the mail server did not answer in time (timed out, every way); 5 of the run's "
                           "5 mails failed, 4 of them not tried after the first had failed every way; all 5 wait for "
                           "the next try, after a pause that grows with each try"}));

    // The next try, with the server answering again, sends every one of them.
    mailer.silent = false;
    mailer.sent.clear();
    EXPECT_EQ(Run(), kAlertRunDone);
    EXPECT_EQ(mailer.sent.size(), 5u);
    for (const OutgoingMail& m : mailer.sent) EXPECT_TRUE(m.notTriedBecause.isEmpty());
}

// A server that refused the day's first try and is silent at the next: the
// silence is its own line, not hidden by the refusal's line of that day.
TEST_F(DailyAlertRunTest, ASilenceAfterARefusalTheSameDayIsSaid)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    mailer.failFor = {"ann@corp.example", setup.notification.m_strAdminAddresses};
    EXPECT_EQ(Run(), kAlertRunNoMailAccepted);
    mailer.failFor.clear();
    mailer.silent = true;
    EXPECT_EQ(run.RunAlert(*harness->dlg, Alert()), kAlertRunNoMailAccepted);
    ASSERT_EQ(harness->journal.size(), 2) << harness->journal.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(harness->journal[0].contains("421 the test server is down")) << harness->journal[0].toStdString();
    EXPECT_TRUE(harness->journal[1].contains("the mail server did not answer in time"))
        << harness->journal[1].toStdString();
}

// An administrators' list with no address is the settings' fault, said as
// such: neither administrators' mail is handed to the server, the reminders
// go out, and the run counts as done.
TEST_F(DailyAlertRunTest, AnEmptyAdministratorsListIsSaidAsSuch)
{
    for (const char* admins : {"", " ; , "}) {
        SCOPED_TRACE(admins);
        setup.notification.m_strAdminAddresses = admins;
        directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
        root = std::make_unique<test::TempDir>();
        F.clear();
        mailer.sent.clear();
        EXPECT_EQ(Run(), kAlertRunDone);
        ASSERT_EQ(mailer.sent.size(), 1u);
        EXPECT_EQ(mailer.sent[0].kind, "Users");
        EXPECT_EQ(harness->journal,
                  QStringList({"warning: domain \"" + F +
                                   "\", alert: the administrators' address list of the alert settings is empty, so "
                                   "neither the administrators' report nor the status mail is sent; name the "
                                   "administrators in the console's Alert Configuration",
                               "info: domain \"" + F +
                                   "\", alert: 1 reminders sent, 0 failed; administrators' report not sent (no "
                                   "administrator address); status mail not sent (no administrator address)"}));
    }
}

// A run killed in its send phase and started again the same day sends only
// what the server has not accepted yet: the ledger tells the mails apart by
// kind, user and the user's reminder number, not by address.
TEST_F(DailyAlertRunTest, ARunStartedAgainSendsOnlyWhatTheServerHasNotAccepted)
{
    setup.notification.m_strSecondDays = "7";  // Ann gets two 7-day reminders
    directory.users = {
        User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour), User("Fay", "desk@corp.example", 30 * kMin),
        User("Gil", "desk@corp.example", 30 * kMin),  // the same address as Fay
    };
    // Killed while Ann's second reminder is on its way: the report and her
    // first reminder went out.
    mailer.killAt = 2;
    EXPECT_THROW(Run(), std::runtime_error);
    mailer.killAt = -1;
    ASSERT_EQ(Run(), kAlertRunDone);
    QStringList sent;
    for (const OutgoingMail& m : mailer.sent) sent << m.kind + " " + m.to;
    EXPECT_EQ(sent, QStringList({"Notification " + setup.notification.m_strAdminAddresses, "Users ann@corp.example",
                                 "Users ann@corp.example", "Users desk@corp.example", "Users desk@corp.example",
                                 "Users mail Status " + setup.notification.m_strAdminAddresses}));
    // The status mail lists every reminder of the day as sent.
    const QString status = mailer.sent.back().BodyText();
    EXPECT_EQ(status.count(" Send successfully !"), 4) << status.toStdString();
    // What the ledger held back is not counted as sent.
    EXPECT_EQ(harness->journal.last(),
              "info: domain \"" + F +
                  "\", alert: 3 reminders sent, 0 failed, 1 sent earlier today and not sent again; administrators' "
                  "report sent earlier today, not again; status mail sent");

    // Once more the same day (the alert log lost, or the alert time moved
    // later): nothing at all goes out, and the line says nothing was sent.
    mailer.sent.clear();
    ASSERT_EQ(Run(), kAlertRunDone);
    EXPECT_TRUE(mailer.sent.empty());
    EXPECT_EQ(run.MailStatusGrid().RowCount(), 4);
    EXPECT_EQ(harness->journal.last(),
              "info: domain \"" + F +
                  "\", alert: 0 reminders sent, 0 failed, 4 sent earlier today and not sent again; administrators' "
                  "report sent earlier today, not again; status mail sent earlier today, not again");

    // The next day is a day of its own (no reminder is due then).
    clock.Set(kNow.addDays(1));
    ASSERT_EQ(Run(), kAlertRunDone);
    ASSERT_EQ(mailer.sent.size(), 1u);
    EXPECT_EQ(mailer.sent[0].kind, "Notification");
}

// While the server is down, the failed copy of the report and of the status
// mail is kept at the first try of the day only, and the reason is told once.
TEST_F(DailyAlertRunTest, AFailedMailLeavesOneCopyADay)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    mailer.failFor = {"ann@corp.example", setup.notification.m_strAdminAddresses,
                      setup.notification.m_strAdminAddresses};
    ASSERT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(TakeKeptCopies(), QStringList({"Notification", "Users mail Status"}));
    ASSERT_EQ(harness->journal.size(), 1);
    EXPECT_TRUE(
        harness->journal[0].contains("3 of 3 mails were not accepted by the mail server (421 the test "
                                     "server is down); the alert is tried again"))
        << harness->journal[0].toStdString();
    ASSERT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(TakeKeptCopies(), QStringList());
    clock.Set(kNow.addDays(1));  // only the report is due then
    ASSERT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(TakeKeptCopies(), QStringList({"Notification"}));
}

// A copy that could not be written is not entered as kept: the next failure
// of the day keeps one.
TEST_F(DailyAlertRunTest, AFailedCopyNotWrittenIsKeptAtTheNextFailure)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    mailer.failFor = {"ann@corp.example", setup.notification.m_strAdminAddresses};
    mailer.writesCopies = false;
    ASSERT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(TakeKeptCopies(), QStringList({"Notification", "Users mail Status"}));
    mailer.writesCopies = true;
    ASSERT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(TakeKeptCopies(), QStringList({"Notification", "Users mail Status"}));
    ASSERT_EQ(Run(), kAlertRunNoMailAccepted);
    EXPECT_EQ(TakeKeptCopies(), QStringList());
}

// A ledger that opened but cannot take an entry (here: the file may not grow
// past its day line) is said once, whether sent mails or kept failed copies
// could not be entered, and the mails still go out.
TEST_F(DailyAlertRunTest, ALedgerThatCannotTakeAnEntryIsSaidOnce)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    const struct {
        QStringList failFor;
        int result;
    } cases[] = {
        {{}, kAlertRunDone},  // every mail accepted: their entries cannot be written
        {{"ann@corp.example", setup.notification.m_strAdminAddresses},
         kAlertRunNoMailAccepted},  // none accepted: the failed copies' entries cannot be written
    };
    for (const auto& c : cases) {
        root = std::make_unique<test::TempDir>();
        F = test::WriteAlertDomain(root->Path(), setup);
        mailer.sent.clear();
        mailer.failFor = c.failFor;
        int result = -1;
        WithRoomFor(QByteArray("2030-03-10\n").size(), [&] { result = Run(); });

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(mailer.sent.size(), 3u);
        const QStringList ledgerLines = harness->journal.filter("mail ledger");
        ASSERT_EQ(ledgerLines.size(), 1) << harness->journal.join('\n').toStdString();
        EXPECT_EQ(ledgerLines[0], "warning: domain \"" + F + "\", alert: the mail ledger cannot be written: " +
                                      ErrnoText(EFBIG) + kLedgerLoses);
    }
}

// A full disk: neither the ledger nor the alert log can record the run (here
// no file may grow past the ledger's day line, or past nothing at all). The
// mails go out all the same, and the journal says what a restart today does:
// it sends them again, as the restart then does.
TEST_F(DailyAlertRunTest, AFullDiskSaysThatARestartTodaySendsTheRunAgain)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    const struct {
        qsizetype room;
        QString ledgerSays;
    } cases[] = {
        {QByteArray("2030-03-10\n").size(), kLedgerLoses},
        {0,
         "; the mails go out, but none is recorded: a restart today before the alert log records the run sends "
         "again every one of them, so free the space (or mend the file) before a restart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        root = std::make_unique<test::TempDir>();
        F = test::WriteAlertDomain(root->Path(), setup);
        clock.Set(kNow);
        mailer.sent.clear();
        {
            test::DlgHarness scheduler(root->Path(), clock, &run, &directory);
            scheduler.dlg->OnInitDialog();
            WithRoomFor(c.room, [&] { scheduler.dlg->OnTimer1(); });

            EXPECT_EQ(mailer.sent.size(), 3u);
            const QStringList warnings = scheduler.journal.filter("warning: ");
            ASSERT_EQ(warnings.size(), 2) << scheduler.journal.join('\n').toStdString();
            EXPECT_EQ(warnings[0], "warning: domain \"" + F + "\", alert: the mail ledger cannot be written: " +
                                       ErrnoText(EFBIG) + c.ledgerSays);
            EXPECT_TRUE(warnings[1].startsWith("warning: domain \"" + F +
                                               "\", alert: the run could not be recorded in the alert log: "))
                << warnings[1].toStdString();
            EXPECT_TRUE(
                warnings[1].endsWith("; a restart today runs the alert again, and every mail of the run that the "
                                     "mail ledger could not record goes out again, so free the space (or mend the "
                                     "file) before a restart"))
                << warnings[1].toStdString();
        }
        mailer.sent.clear();
        clock.Set(kNow.addSecs(3600));  // a restart later the same day
        test::DlgHarness again(root->Path(), clock, &run, &directory);
        again.dlg->OnInitDialog();
        again.dlg->OnTimer1();
        EXPECT_EQ(mailer.sent.size(), 3u);
    }
}

TEST_F(DailyAlertRunTest, SwitchesTemplateAndAccount)
{
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour), User("Bob", "", 6 * kDay + kHour)};
    struct Case {
        const char* what;
        std::function<void(test::AlertDomainSetup&)> change;
        QStringList kinds;
    } cases[] = {
        {"all on", [](auto&) {}, {"Notification", "Users", "Users mail Status"}},
        {"notify users No", [](auto& s) { s.notification.m_strNotifyUsers = "No"; }, {"Notification"}},
        {"notify admins 'yes'",
         [](auto& s) { s.notification.m_strNotifyAdmin = "yes"; },
         {"Users", "Users mail Status"}},
        {"no template file", [](auto& s) { s.templateName = "Other"; }, {"Users", "Users mail Status"}},
        {"column line without brackets",
         [](auto& s) { s.columnLine = "<Column Names>username;mail;"; },
         {"Users", "Users mail Status"}},
        {"no mail account", [](auto& s) { s.email.reset(); }, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        root = std::make_unique<test::TempDir>();
        mailer.sent.clear();
        c.change(setup);
        ASSERT_EQ(Run(), kAlertRunDone) << c.what;
        QStringList kinds;
        for (const OutgoingMail& m : mailer.sent) kinds << m.kind;
        EXPECT_EQ(kinds, c.kinds) << c.what;
        // A report that is due but has no column to show is said, as is a missing account.
        const bool noColumns = c.kinds.value(0) != "Notification" && setup.notification.m_strNotifyAdmin == "Yes" &&
                               setup.email.has_value();
        EXPECT_EQ(harness->journal.filter("column template"),
                  noColumns ? QStringList({"warning: domain \"" + F + "\", alert: the column template \"" +
                                           setup.notification.m_strTemplateName +
                                           "\" is missing or names no column the report knows; the administrators' "
                                           "report is not sent"})
                            : QStringList())
            << c.what;
        EXPECT_EQ(harness->journal.filter("administrators' report not sent (no known column)").size(),
                  noColumns ? 1 : 0)
            << c.what;
        const QStringList noAccount = harness->journal.filter("e-mail account");
        EXPECT_EQ(noAccount, c.kinds.isEmpty() ? QStringList({"warning: domain \"" + F +
                                                              "\": the e-mail account settings are missing or cannot "
                                                              "be read; no alert or scheduled report mail is sent"})
                                               : QStringList())
            << c.what;
    }
    // Without an account the report grid is still filled, and no status row is made.
    EXPECT_EQ(run.AdminAlertGrid().RowCount(), 2);
    EXPECT_EQ(run.MailStatusGrid().RowCount(), 0);
}

TEST_F(DailyAlertRunTest, ADomainNameThatCannotNameAFolderIsRefused)
{
    F = test::WriteAlertDomain(root->Path(), setup);
    // Line 1 of the connection settings names the archive folder.
    DomainAlert alert = Alert();
    alert.account.domain = "../../ESCAPE";
    test::DlgHarness scheduler(root->Path(), clock, nullptr);
    EXPECT_EQ(run.RunAlert(*scheduler.dlg, alert), kAlertRunFailed);
    EXPECT_TRUE(mailer.sent.empty());
    EXPECT_EQ(directory.queries, 0);
    EXPECT_FALSE(QFileInfo::exists(root->FilePath("ESCAPE")));
    // Retried at every visit in vain: the journal says so, once.
    EXPECT_EQ(run.RunAlert(*scheduler.dlg, alert), kAlertRunFailed);
    EXPECT_EQ(scheduler.journal,
              QStringList({"warning: domain \"" + F +
                           "\", alert: the domain name \"../../ESCAPE\" of the connection settings cannot name an "
                           "archive folder; nothing was sent"}));
}

// The visit records a run only when it did its work.
TEST_F(DailyAlertRunTest, TheVisitDoesNotRecordAFailedRun)
{
    F = test::WriteAlertDomain(root->Path(), setup);
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    directory.fail = true;
    test::DlgHarness scheduler(root->Path(), clock, &run, &directory);
    scheduler.dlg->OnInitDialog();
    scheduler.dlg->OnTimer1();
    EXPECT_TRUE(scheduler.dlg->AlertRuns().isEmpty());
    EXPECT_TRUE(mailer.sent.empty());

    directory.fail = false;
    scheduler.dlg->OnTimer1();
    // One account test per visit: the run uses the account the visit tested.
    EXPECT_EQ(directory.tested.size(), 2);
    EXPECT_EQ(directory.queries, 2);
    ASSERT_EQ(scheduler.dlg->AlertRuns().size(), 1);
    EXPECT_EQ(scheduler.dlg->AlertRuns()[0].domain, F);
    EXPECT_EQ(mailer.sent.size(), 3u);

    scheduler.dlg->OnTimer1();  // alerted today: nothing twice
    EXPECT_EQ(mailer.sent.size(), 3u);
}

TEST_F(DailyAlertRunTest, ARunThatBreaksOffIsNamedInTheJournal)
{
    F = test::WriteAlertDomain(root->Path(), setup);
    directory.users = {User("Ann", "ann@corp.example", 6 * kDay + 23 * kHour)};
    mailer.killAt = 0;
    test::DlgHarness scheduler(root->Path(), clock, &run, &directory);
    scheduler.dlg->OnInitDialog();
    scheduler.dlg->OnTimer1();
    EXPECT_EQ(scheduler.journal, QStringList({"warning: domain \"" + F +
                                              "\", alert: the run broke off (killed); it counts as run today"}));
    EXPECT_EQ(scheduler.dlg->AlertRuns().size(), 1);
}

}  // namespace
}  // namespace ok::tollwick
