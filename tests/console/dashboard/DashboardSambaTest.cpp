// A whole-dashboard count against the fixtures' Samba domain controller,
// compared with counts made from the DC's own expiry, bad-password and
// set times of the same users.
#include <gtest/gtest.h>

#include "DashboardTestSupport.h"
#include "OstrikKestrana/dashboard/DashboardCountJob.h"
#include "common/directory/LdapConnection.h"
#include "common/directory/UserQuery.h"
#include "platform/BrokenPipe.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"
#include "support/TestClock.h"
#include "support/TestDomainFolder.h"
#include "support/TestFiles.h"

#include <QHash>
#include <QLockFile>

#include <cstdlib>

namespace ok::console {
namespace {

// The directory's times count ticks of 100 nanoseconds, and this is the tick value of Unix second
// zero. Unix second 1 thus becomes 116444736010000000.
constexpr qint64 kUnixEpochTicks = 116444736000000000LL;
constexpr qint64 kTicksPerSecond = 10000000LL;
constexpr qint64 kTicksPerDay = 86400 * kTicksPerSecond;
// The largest qint64 marks a time that never comes. It has to be sorted out before comparing, as
// do zeros, because neither is a real date.
constexpr qint64 kNever = 0x7FFFFFFFFFFFFFFFLL;

// Works in whole seconds; fractions of a second are dropped.
qint64 FileTimeOf(const QDateTime& t) { return t.toSecsSinceEpoch() * kTicksPerSecond + kUnixEpochTicks; }

// Users around the windows, made once per fixture run under OU=okdashboard.
bool EnsureDashboardUsers(const test::SambaFixture& dc)
{
    const QString root = "OU=okdashboard," + dc.baseDn;
    QLockFile lock(test::FixtureRoot() + "/dashboard-users.lock");
    // A lock is never taken over merely for its age, however long another test process needs to
    // add the users. The lock is let go when this function returns.
    lock.setStaleLockTime(0);
    if (!lock.lock()) return false;
    LdapConnection connection;
    LdapEntry entry;
    if (connection.Open(dc.host, dc.adminUpn, dc.adminPassword) != kLdapSuccess) return false;
    // The OU "ready" is created last, so finding it means the users are already there and nothing
    // is added twice.
    if (connection.ReadEntry("OU=ready," + root, {}, &entry) == kLdapSuccess) return true;

    const QDateTime now = QDateTime::currentDateTime();
    auto user = [&](const char* name, int setDaysAgo, std::optional<int> badDaysAgo = std::nullopt) {
        test::TestUser u;
        u.ou = root;
        u.name = QString::fromLatin1(name);
        // The extra hour keeps each time off the exact edge of a day. A password set 39 days and 1
        // hour ago, with 42 days allowed, expires in 2 days and 23 hours.
        u.pwdLastSet = FileTimeOf(now.addSecs(-(setDaysAgo * 86400LL + 3600)));
        // Without a value the user keeps the bad-password time the fixture's type starts with.
        if (badDaysAgo) u.badPasswordTime = FileTimeOf(now.addSecs(-(*badDaysAgo * 86400LL + 3600)));
        return u;
    };
    // With the domain's 42 days: expiring in about 3 and 10 days, expired
    // about 5 and 20 days ago, changed 1 and 10 days ago.
    const std::vector<test::TestUser> users{
        user("dash_exp3", 39),   user("dash_exp10", 32), user("dash_gone5", 47),
        user("dash_gone20", 62), user("dash_bad", 1, 2), user("dash_set10", 10, 20),
    };
    // The && chain stops at the first failure, so the ready mark is set only after the password
    // age, the OU and the users are in place.
    return dc.SetDomainMaxPwdAgeDays(42) && dc.AddOu(dc.baseDn, "okdashboard") == root && dc.AddUsers(users) &&
           !dc.AddOu(root, "ready").isEmpty();
}

// The counts from the DC's own values for the users our query lists.
DashboardCounts CountFromDc(const test::SambaFixture& dc, const QStringList& dns, const QDateTime& now)
{
    struct Values {
        qint64 expiry = 0;
        qint64 set = 0;
        qint64 bad = 0;
    };
    // Keyed by the lower-case DN, since the same DN may come back in different case from the two
    // queries.
    QHash<QString, Values> byDn;
    LdapConnection connection;
    EXPECT_EQ(connection.Open(dc.host, dc.adminUpn, dc.adminPassword), kLdapSuccess);
    EXPECT_EQ(connection.Search(connection.DefaultNamingContext(), LdapScope::Subtree, kUserFilter,
                                {"msDS-UserPasswordExpiryTimeComputed", "pwdLastSet", "badPasswordTime"},
                                [&](const LdapEntry& entry) {
                                    byDn.insert(entry.dn.toLower(),
                                                {entry.Text("msDS-UserPasswordExpiryTimeComputed").toLongLong(),
                                                 entry.Text("pwdLastSet").toLongLong(),
                                                 entry.Text("badPasswordTime").toLongLong()});
                                    return true;
                                }),
              kLdapSuccess);
    const qint64 current = FileTimeOf(now);
    DashboardCounts counts;
    for (const QString& dn : dns) {
        // A DN the search did not return gives zeros, and each condition below skips zero, so such
        // a user adds to no count and shows up as a difference.
        const Values v = byDn.value(dn.toLower());
        for (size_t i = 0; i < 3; ++i) {
            const qint64 window = kDashboardWindowDays[i] * kTicksPerDay;
            const bool expires = v.expiry != 0 && v.expiry != kNever;
            // Both ends are exclusive. Expiry in 9 days and 23 hours misses the 7 day window and
            // falls in those of 15 and 30, adding 0, 1, 1.
            if (expires && v.expiry > current && v.expiry < current + window) ++counts.Of(kKindExpiring)[i];
            if (expires && v.expiry < current && v.expiry > current - window) ++counts.Of(kKindExpired)[i];
            if (v.bad != 0 && v.bad > current - window) ++counts.Of(kKindBadPassword)[i];
            // The age is cut to whole days: a password set 6 days and 23 hours ago has age 6 and
            // counts for 7 days, one set exactly 7 days ago does not.
            if (v.set != 0 && v.set != kNever && (current - v.set) / kTicksPerDay < kDashboardWindowDays[i]) {
                ++counts.Of(kKindChanged)[i];
            }
        }
    }
    return counts;
}

TEST(DashboardSamba, FullCountEqualsTheCountsFromTheDcsOwnValues)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    // The OpenLDAP client library reads the CA file from this variable, so it is set before the
    // first connection is opened.
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    ASSERT_TRUE(EnsureDashboardUsers(dc));

    test::TempDir data;
    test::MakeDomain(data.Path(), dc.realm).WriteAccount(dc.adminUser, dc.adminPassword, dc.host);
    // The count and the expected values use this same moment, so no user can cross the edge of a
    // window between them.
    const test::TestClock clock(QDateTime::currentDateTime());
    DashboardCountRequest request;
    request.dataRoot = data.Path();
    // Asked for in lower case, while the result must carry the realm as written in the settings.
    request.domain = dc.realm.toLower();
    request.directory = &LiveDirectory();
    request.clock = &clock;
    const std::atomic<bool> stop{false};

    // Other tests of the run add users to the same domain: compare counts
    // made while the user list stood still.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto listed = [&] {
            stDomainUsersResult result;
            result.m_bSubtree = true;
            EXPECT_TRUE(QueryUsersOfDomain(&result, dc.host, dc.adminUser, dc.adminPassword, &clock));
            QStringList dns;
            for (const auto& user : result.m_lstUsers) dns << user->m_strDN;
            return dns;
        };
        const QStringList before = listed();
        const DashboardCountResult ours = RunDashboardCount(request, stop);
        const QStringList after = listed();
        // The count lies between two listings. If their DNs differ, someone added or removed users
        // meanwhile and the attempt is repeated, up to five times.
        if (before != after) continue;
        ASSERT_TRUE(ours.accountOk) << ours.errorText.toStdString();
        EXPECT_EQ(ours.domainRead, dc.realm);
        const DashboardCounts expected = CountFromDc(dc, before, clock.Now());
        EXPECT_EQ(ours.counts, expected);
        // Equal counts could both be zero. The users made above put at least one into the 30 day
        // window of each kind, so this shows that something was counted.
        for (int kind : kDashboardKinds) EXPECT_GE(ours.counts.Of(kind)[2], 1) << "kind " << kind;
        return;
    }
    FAIL() << "the domain's users kept changing";
}

TEST(DashboardSamba, WrongPasswordFailsTheCountWithTheDirectorysText)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    test::TempDir data;
    test::MakeDomain(data.Path(), dc.realm).WriteAccount(dc.adminUser, "not-the-password", dc.host);
    DashboardCountRequest request;
    request.dataRoot = data.Path();
    request.domain = dc.realm;
    request.kind = kKindExpiring;
    request.directory = &LiveDirectory();
    const std::atomic<bool> stop{false};
    const DashboardCountResult result = RunDashboardCount(request, stop);
    EXPECT_FALSE(result.accountOk);
    // The leading blank is part of the text, because the page puts the quoted domain directly in
    // front of it.
    EXPECT_EQ(result.errorText, " Invalid credential !");
    EXPECT_TRUE(result.counts.NothingCounted());
}

// A users query that the connection cuts short is a failed count, never a
// domain with nobody in the windows. The cut falls after the account test's
// replies and inside the query's: the proxy's limit is raised until the
// account test passes.
TEST(DashboardSamba, AQueryCutShortIsAFailureNotAnEmptyDomain)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    ASSERT_TRUE(EnsureDashboardUsers(dc));
    ok::IgnoreBrokenPipe();  // as the console does: a cut connection is an error, not the end
    const std::atomic<bool> stop{false};
    // Each round uses a new proxy that lets 1000 bytes more through. The first round whose account
    // test passes is the one judged.
    for (int cutAfter = 2000; cutAfter <= 64000; cutAfter += 1000) {
        test::TcpProxy proxy(dc.host, 389, {.cutAfterBytes = cutAfter});
        ASSERT_NE(proxy.Port(), 0);
        test::TempDir data;
        // The proxy's address is stored as the domain's controller, so the account test and the
        // users query both go through it.
        test::MakeDomain(data.Path(), dc.realm).WriteAccount(dc.adminUser, dc.adminPassword, proxy.Address());
        DashboardCountRequest request;
        request.dataRoot = data.Path();
        request.domain = dc.realm;
        request.directory = &LiveDirectory();
        const DashboardCountResult result = RunDashboardCount(request, stop);
        if (!result.accountOk) continue;  // the cut fell inside the account test
        // Without a cut in the log the query would have ended normally, and the checks below would
        // say nothing about a broken one.
        EXPECT_TRUE(proxy.Log().contains(" cut")) << "the whole query fit below " << cutAfter << " bytes";
        // The account was accepted and the query still failed: the two outcomes are reported
        // separately, and the zero counts alone would not show the failure.
        EXPECT_TRUE(result.queryFailed);
        EXPECT_TRUE(result.counts.NothingCounted());
        return;
    }
    FAIL() << "the account test never passed through the proxy";
}

}  // namespace
}  // namespace ok::console
