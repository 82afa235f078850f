// The dashboard's count rules and its count job, without widgets.
#include <gtest/gtest.h>

#include "DashboardTestSupport.h"
#include "OstrikKestrana/dashboard/DashboardCounts.h"
#include "support/TestClock.h"
#include "support/TestDomainFolder.h"
#include "support/TestFiles.h"

namespace ok::console {
namespace {

using ok::test::DashboardUser;

// The fixed moment that the cases are measured from. With the system clock, a boundary such as
// "exactly 7 days ahead" could not be hit to the second.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// A moment relative to kNow: Days(7, -1) is 17 March 2026, 11:59:59.
QDateTime Days(int days, int seconds = 0) { return kNow.addDays(days).addSecs(seconds); }

// The arguments must stay in the order of counts.kinds. All four have the same type, so a swap
// would compile and only show as wrong figures.
DashboardCounts CountsOf(WindowCounts expiring, WindowCounts expired, WindowCounts bad, WindowCounts changed)
{
    DashboardCounts counts;
    counts.kinds = {expiring, expired, bad, changed};
    return counts;
}

struct BoundaryCase {
    const char* name;
    DashboardUser user;
    DashboardCounts expected;
};

TEST(DashboardCounts, WindowsAreStrictAndCumulative)
{
    // A triple holds the windows of 7, 15 and 30 days, and a longer window includes the shorter
    // ones: an expiry 8 days ahead gives {0, 1, 1}.
    const WindowCounts none{0, 0, 0};
    const WindowCounts all{1, 1, 1};
    // A time exactly on a limit falls outside that window, so 7 days ahead gives {0, 1, 1} and 30
    // days gives nothing. A password change is given as an age in whole days instead of a time: 0
    // counts in all three windows, 7 misses the first. The text beside each value decides too:
    // when it is empty, or "Never Expired" for an expiry, the user is not counted whatever the
    // time says.
    const BoundaryCase cases[] = {
        {"expiry exactly 7 days ahead", {Days(7), "x"}, CountsOf({0, 1, 1}, none, none, none)},
        {"expiry a second inside 7 days", {Days(7, -1), "x"}, CountsOf(all, none, none, none)},
        {"expiry exactly 30 days ahead", {Days(30), "x"}, CountsOf(none, none, none, none)},
        {"expiry exactly now", {kNow, "x"}, CountsOf(none, none, none, none)},
        {"expired a second ago", {Days(0, -1), "x"}, CountsOf(none, all, none, none)},
        {"expired exactly 7 days ago", {Days(-7), "x"}, CountsOf(none, {0, 1, 1}, none, none)},
        {"expired exactly 30 days ago", {Days(-30), "x"}, CountsOf(none, none, none, none)},
        {"never expires, time ahead", {Days(1), "Never Expired"}, CountsOf(none, none, none, none)},
        {"never expires, time behind", {Days(-1), "Never Expired"}, CountsOf(none, none, none, none)},
        {"no expiry text", {Days(-1), ""}, CountsOf(none, none, none, none)},
        {"bad password an hour ago", {{}, {}, Days(0, -3600), "x"}, CountsOf(none, none, all, none)},
        {"bad password exactly 15 days ago", {{}, {}, Days(-15), "x"}, CountsOf(none, none, {0, 0, 1}, none)},
        {"bad password time without its text", {{}, {}, Days(0, -3600), ""}, CountsOf(none, none, none, none)},
        {"changed today", {{}, {}, {}, {}, 0, "x"}, CountsOf(none, none, none, all)},
        {"changed 7 days ago", {{}, {}, {}, {}, 7, "x"}, CountsOf(none, none, none, {0, 1, 1})},
        {"changed 29 days ago", {{}, {}, {}, {}, 29, "x"}, CountsOf(none, none, none, {0, 0, 1})},
        {"changed 30 days ago", {{}, {}, {}, {}, 30, "x"}, CountsOf(none, none, none, none)},
        {"must change at next logon", {{}, {}, {}, {}, 0, ""}, CountsOf(none, none, none, none)},
    };
    for (const BoundaryCase& c : cases) {
        const CSelDomainUsersInfo user = ok::test::MakeDashboardUser(c.user);
        DashboardCounts got;
        // Each user is counted under all kinds, so a case also shows that the user does not turn
        // up under a kind where it has no place.
        for (int kind : kDashboardKinds) CountUser(user, kNow, kind, got.Of(kind));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(DashboardCounts, AnExpiryInTheCurrentSecondCountsInNeitherWindow)
{
    // The clock has milliseconds, directory times none.
    const QDateTime now = kNow.addMSecs(500);
    // With now at 12:00:00.500, an expiry at 12:00:00 is already half a second old but must not
    // count as expired. Only 11:59:59 does, and 12:00:01 is the first that counts as expiring.
    const std::pair<QDateTime, DashboardCounts> cases[] = {
        {kNow, CountsOf({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})},
        {Days(0, -1), CountsOf({0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0})},
        {Days(0, 1), CountsOf({1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0})},
    };
    for (const auto& [expiry, expected] : cases) {
        const CSelDomainUsersInfo user = ok::test::MakeDashboardUser({expiry, "x"});
        DashboardCounts got;
        for (int kind : kDashboardKinds) CountUser(user, now, kind, got.Of(kind));
        EXPECT_EQ(got, expected) << expiry.toString().toStdString();
    }
}

TEST(DashboardCounts, OneQueryCountsWhatFourQueriesCountAndAFailedQueryCountsNobody)
{
    const QList<DashboardUser> users{
        {Days(3), "x", Days(-1), "x", 2, "x"},
        {Days(10), "x"},
        {Days(-5), "x", {}, {}, 20, "x"},
        {Days(-20), "x", Days(-20), "x"},
        {Days(1), "Never Expired"},
        {{}, {}, {}, {}, 0, ""},
    };
    int queries = 0;
    bool ok = true;
    // Fills the result on each call, even when it then reports failure, so the failing runs below
    // have users at hand that must not be counted.
    const DomainUserQuery query = [&](stDomainUsersResult* result) {
        ++queries;
        // Checked inside the query because the caller has to set the flag before it runs.
        EXPECT_TRUE(result->m_bSubtree);
        for (const DashboardUser& spec : users) {
            result->m_lstUsers.push_back(std::make_unique<CSelDomainUsersInfo>(ok::test::MakeDashboardUser(spec)));
        }
        return ok;
    };
    const ok::test::TestClock clock(kNow);

    DashboardCounts each;
    // Each call gets the address of its own kind's counts, so four separate queries build up one
    // DashboardCounts to compare with the single query.
    for (int kind : kDashboardKinds) EXPECT_TRUE(CountKind(kind, query, clock, &each.Of(kind)));
    EXPECT_EQ(queries, 4);
    DashboardCounts once;
    EXPECT_TRUE(CountAllKinds(query, clock, &once));
    EXPECT_EQ(queries, 5);
    EXPECT_EQ(once, each);
    // Expiring are the users at 3 and 10 days: {1, 2, 2}. Expired are those 5 and 20 days back,
    // bad passwords are 1 and 20 days old, and changes 2 and 20 days, so each of these gives {1,
    // 1, 2}. The last two users count nowhere.
    EXPECT_EQ(once, CountsOf({1, 2, 2}, {1, 1, 2}, {1, 1, 2}, {1, 1, 2}));

    // A query cut short would show too few users as if they were all.
    ok = false;
    EXPECT_FALSE(CountAllKinds(query, clock, &once));
    EXPECT_TRUE(once.NothingCounted());
    // Starts from nines to show that a failed count overwrites old figures with zeros and does not
    // leave them standing.
    WindowCounts one{9, 9, 9};
    EXPECT_FALSE(CountKind(kKindExpiring, query, clock, &one));
    EXPECT_EQ(one, (WindowCounts{0, 0, 0}));
}

// Runs the whole count job on a temporary data folder with a scripted directory and a fixed clock.
// No test sets stop, so each job runs to its own end.
class DashboardCountJobTest : public ::testing::Test {
protected:
    DashboardCountResult Run(const QString& domain, int kind = kAllDashboardKinds, const QString& root = {})
    {
        DashboardCountRequest request;
        // An empty root stands for the fixture's folder. The table of failures passes a fresh one
        // for each case, so that no domain folder is left over from the case before.
        request.dataRoot = root.isEmpty() ? data.Path() : root;
        request.domain = domain;
        request.kind = kind;
        request.directory = &directory;
        request.clock = &clock;
        return RunDashboardCount(request, stop);
    }
    ok::test::TempDir data;
    ok::test::ScriptedDirectory directory;
    ok::test::TestClock clock{kNow};
    std::atomic<bool> stop{false};
};

TEST_F(DashboardCountJobTest, FindsTheDomainFolderIgnoringCaseAndPassesOverOneWithoutSettings)
{
    ASSERT_TRUE(QDir().mkpath(data.Path() + "/info/OKTEST.LAN"));  // no settings file inside
    ok::test::MakeDomain(data.Path(), "oktest.lan").WriteAccount("admin", "pw", "dc1");
    directory.users = ok::test::MakeDashboardUsers({{Days(3), "x"}});

    const DashboardCountResult result = Run("OkTest.Lan");
    EXPECT_TRUE(result.accountOk);
    // The name comes back in upper case, although "OkTest.Lan" was asked for and the settings lie
    // in "oktest.lan".
    EXPECT_EQ(result.domainRead, "OKTEST.LAN");
    EXPECT_EQ(directory.lastAccount, (DomainConnectionSettings{"OKTEST.LAN", "admin", "pw", "dc1"}));
    EXPECT_EQ(result.counts.Of(kKindExpiring), (WindowCounts{1, 1, 1}));
    // Run asks for all kinds by default, and one query serves them all.
    EXPECT_EQ(directory.queries, 1);
}

// The tab's own folder, when known, is the only one read: another that
// differs from it only in case belongs to another tab.
TEST_F(DashboardCountJobTest, TheTabsOwnFolderIsTheOnlyOneRead)
{
    ok::test::MakeDomain(data.Path(), "SALES").WriteAccount("upper", "pw", "dc1");
    ASSERT_TRUE(QDir().mkpath(data.Path() + "/info/sales/AdsSetting"));
    DashboardCountRequest request;
    request.dataRoot = data.Path();
    request.domain = "SALES";
    request.directory = &directory;
    request.clock = &clock;
    // SALES has a complete account and matches the domain by name, so a fallback to the search
    // would succeed and be noticed here.
    request.domainFolder = data.Path() + "/info/sales";  // its settings cannot be read
    DashboardCountResult result = RunDashboardCount(request, stop);
    EXPECT_FALSE(result.accountOk);
    EXPECT_EQ(directory.checks.size(), 0);

    ok::test::MakeDomain(data.Path(), "sales").WriteAccount("lower", "pw", "dc2");
    result = RunDashboardCount(request, stop);
    EXPECT_TRUE(result.accountOk);
    // The two accounts differ in user name just to show which folder was read.
    EXPECT_EQ(directory.lastAccount.user, "lower");
}

TEST_F(DashboardCountJobTest, MissingSettingsOrRefusedAccountFailWithoutQuerying)
{
    struct Case {
        const char* name;
        const char* folder;  // empty: no settings at all
        DomainConnectionSettings settings;
        QString refusal;
        QString domainRead;
        QString errorText;
        int checks;
        BindFailureKind cause = BindFailureKind::None;
    };
    // The checks column tells how far the job got: an empty user or password stops it before the
    // directory is asked, though domainRead already names the domain, while a refusal comes after
    // one check and brings its text and cause along.
    const Case cases[] = {
        {"no domain folder", "", {}, "", "", "", 0},
        {"empty password", "A.LAN", {"A.LAN", "admin", "", "dc"}, "", "A.LAN", "", 0},
        {"empty user", "A.LAN", {"A.LAN", "", "pw", "dc"}, "", "A.LAN", "", 0},
        {"refused account",
         "A.LAN",
         {"A.LAN", "admin", "wrong", "dc"},
         " Invalid credential !",
         "A.LAN",
         " Invalid credential !",
         1,
         BindFailureKind::RefusedCredentials},
        {"certificate not trusted",
         "A.LAN",
         {"A.LAN", "admin", "pw", "dc"},
         " Domain either does not exist or could not be contacted !",
         "A.LAN",
         " Domain either does not exist or could not be contacted !",
         1,
         BindFailureKind::CertificateUntrusted},
    };
    for (const Case& c : cases) {
        ok::test::TempDir root;
        if (*c.folder != '\0') {
            ok::test::MakeDomain(root.Path(), c.folder)
                .WriteAccount(c.settings.user, c.settings.password, c.settings.server);
        }
        // One scripted directory serves all the cases, so the refusal is set anew and the counters
        // are cleared each time; otherwise the checks would add up from case to case.
        directory.With([&](auto& d) {
            d.refuseAll = !c.refusal.isEmpty();
            d.refusal = c.refusal;
            d.refusalCause = c.cause;
            d.checks.clear();
            d.queries = 0;
            return 0;
        });
        const DashboardCountResult result = Run("a.lan", kKindBadPassword, root.Path());
        EXPECT_FALSE(result.accountOk) << c.name;
        // A failed result still carries the kind that was asked for.
        EXPECT_EQ(result.kind, kKindBadPassword) << c.name;
        EXPECT_EQ(result.domainRead, c.domainRead) << c.name;
        EXPECT_EQ(result.errorText, c.errorText) << c.name;
        EXPECT_EQ(result.failure.kind, c.cause) << c.name;
        EXPECT_EQ(directory.checks.size(), c.checks) << c.name;
        EXPECT_EQ(directory.queries, 0) << c.name;
    }
}

}  // namespace
}  // namespace ok::console
