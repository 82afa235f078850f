// The dashboard's bars and the report pages read the same users: for 7, 15
// and 30 days each bar counts exactly the rows of its page.

#include "OstrikKestrana/dashboard/DashboardCounts.h"
#include "OstrikKestrana/reports/ReportRules.h"
#include "support/Fixtures.h"
#include "support/TestClock.h"

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ok::console {
namespace {

TEST(DashboardAndPages, EachBarCountsTheRowsOfItsPageForSevenFifteenAndThirtyDays)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);

    // Users around every window, in an OU of this test's own.
    const QString ou = dc.AddOu(dc.baseDn, QStringLiteral("okagree%1").arg(QCoreApplication::applicationPid()));
    ASSERT_FALSE(ou.isEmpty());
    const QDateTime now = QDateTime::currentDateTime();
    auto user = [&](const QString& name, int setDaysAgo, std::optional<int> badDaysAgo = std::nullopt) {
        test::TestUser u;
        u.ou = ou;
        u.name = name + QString::number(QCoreApplication::applicationPid());
        u.pwdLastSet = test::FileTimeOf(now.addSecs(-(setDaysAgo * 86400LL + 3600)));
        if (badDaysAgo) u.badPasswordTime = test::FileTimeOf(now.addSecs(-(*badDaysAgo * 86400LL + 3600)));
        return u;
    };
    // With the domain's 42 days: expiring in about 3, 10 and 20 days,
    // expired about 5, 12 and 25 days ago, changed 1, 10 and 20 days ago,
    // bad passwords 2, 9 and 40 days ago.
    ASSERT_TRUE(
        dc.AddUsers({user("agx3_", 39), user("agx10_", 32), user("agx20_", 22), user("agg5_", 47), user("agg12_", 54),
                     user("agg25_", 67), user("agb2_", 1, 2), user("agb9_", 10, 9), user("agb40_", 20, 40)}));

    const test::TestClock clock(now);
    const QStringList ous{ou};
    const auto query = [&](stDomainUsersResult* result) {
        result->m_bSubtree = true;
        return QueryUsersOfOUs(result, &ous, dc.host, dc.adminUser, dc.adminPassword, &clock);
    };
    DashboardCounts counts;
    ASSERT_TRUE(CountAllKinds(query, clock, &counts));
    stDomainUsersResult users;
    ASSERT_TRUE(query(&users));
    ASSERT_EQ(users.m_lstUsers.size(), 9u);

    const std::pair<int, ReportKind> barsAndPages[] = {
        {kKindExpiring, ReportKind::SoonToExpire},
        {kKindExpired, ReportKind::Expired},
        {kKindBadPassword, ReportKind::RecentLogonFailures},
        {kKindChanged, ReportKind::PasswordChanged},
    };
    int counted = 0;
    for (const auto& [bar, page] : barsAndPages) {
        for (size_t i = 0; i < kDashboardWindowDays.size(); ++i) {
            int rows = 0;
            for (const auto& u : users.m_lstUsers)
                if (PassesReportFilter(page, *u, clock.Now(), kDashboardWindowDays[i])) ++rows;
            EXPECT_EQ(counts.Of(bar)[i], rows) << "bar " << bar << ", " << kDashboardWindowDays[i] << " days";
            counted += rows;
        }
    }
    EXPECT_GT(counted, 0);
}

}  // namespace
}  // namespace ok::console
