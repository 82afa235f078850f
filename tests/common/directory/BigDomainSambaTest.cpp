// More than one page of users and of OUs: nothing may be lost at the page
// boundary of 1000 entries.

#include "OstrikKestrana/directory/ConsoleDirectory.h"
#include "Tollwick/directory/TollwickDirectory.h"
#include "common/directory/LdapWaiting.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ok {
namespace {

// Fills one OU with 1001 users and another with 1001 child OUs, one entry more than a page holds,
// then reads them back through both programs' queries. The first console query is the reference:
// the stepped query must repeat its order, and the names collected from it pick the test's own
// users out of the whole domain. The OU list is counted by DN suffix instead.
constexpr int kCount = 1001;

TEST(BigDomainSamba, EveryUserAndEveryOUBeyondOnePage)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    if (!dc.IsUp()) GTEST_SKIP() << "the Samba fixture is not up";
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);

    // The process id keeps these OUs and users apart from those of another test process on the
    // same DC.
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString users = dc.AddOu(dc.baseDn, "bigusers" + tag);
    const QString ous = dc.AddOu(dc.baseDn, "bigous" + tag);
    ASSERT_FALSE(users.isEmpty());
    ASSERT_FALSE(ous.isEmpty());

    std::vector<test::TestUser> many;
    for (int i = 0; i < kCount; ++i) {
        test::TestUser user;
        user.ou = users;
        user.name = QStringLiteral("big%1_%2").arg(tag).arg(i, 4, 10, QLatin1Char('0'));
        // One second (10000000 ticks of 100 ns) between neighbours, so each user has its own time.
        user.pwdLastSet = 133000000000000000LL + i * 10000000LL;
        many.push_back(user);
    }
    ASSERT_TRUE(dc.AddUsers(many));
    QString ldif;
    for (int i = 0; i < kCount; ++i)
        ldif += QStringLiteral("dn: OU=o%1,%2\nobjectClass: organizationalUnit\n\n").arg(i).arg(ous);
    ASSERT_TRUE(dc.Ldif(ldif));

    // One level in the OU, both programs.
    console::stDomainUsersResult result;
    const QStringList chosen{users};
    ASSERT_TRUE(console::QueryUsersOfOUs(&result, &chosen, dc.host, dc.adminUser, dc.adminPassword));
    // Both counts are needed: with one user lost and another given twice, the rows would still be
    // 1001 but the set only 1000.
    QSet<QString> names;
    for (const auto& user : result.m_lstUsers) names.insert(user->m_strName);
    EXPECT_EQ(names.size(), kCount);
    EXPECT_EQ(result.m_nRowsSeen, kCount);

    // The same query waiting in steps, as the console's window thread runs
    // it: the same users in the same order across the page boundary.
    {
        int steps = 0;
        const LdapWaitScope waiting([&steps] { ++steps; });
        console::stDomainUsersResult stepped;
        ASSERT_TRUE(console::QueryUsersOfOUs(&stepped, &chosen, dc.host, dc.adminUser, dc.adminPassword));
        // Stops here on a difference, since the loop indexes both lists by the same i.
        ASSERT_EQ(stepped.m_lstUsers.size(), result.m_lstUsers.size());
        for (size_t i = 0; i < stepped.m_lstUsers.size(); ++i)
            EXPECT_EQ(stepped.m_lstUsers[i]->m_strDN, result.m_lstUsers[i]->m_strDN) << i;
        EXPECT_EQ(stepped.m_nRowsSeen, kCount);
        EXPECT_GT(steps, 0);
    }

    tollwick::stDomainUsersResult scheduler;
    ASSERT_TRUE(tollwick::QueryUsersOfOUs(&scheduler, &chosen, dc.host, dc.adminUser, dc.adminPassword));
    EXPECT_EQ(scheduler.m_lstUsers.size(), kCount);

    // The whole domain.
    console::stDomainUsersResult domain;
    domain.m_bSubtree = true;
    ASSERT_TRUE(console::QueryUsersOfDomain(&domain, dc.host, dc.adminUser, dc.adminPassword));
    // The domain holds other accounts too, so only known names are counted, not the list's size.
    int found = 0;
    for (const auto& user : domain.m_lstUsers) found += names.contains(user->m_strName) ? 1 : 0;
    EXPECT_EQ(found, kCount);

    // The OU list.
    QList<console::CDomainOUsData> list;
    ASSERT_TRUE(console::EnumerateDomainOUs(&list, dc.host, dc.adminUser, dc.adminPassword));
    int under = 0;
    // The leading comma leaves out the parent OU itself, whose DN has nothing before it.
    for (const console::CDomainOUsData& ou : list) under += ou.m_strDN.endsWith("," + ous, Qt::CaseInsensitive) ? 1 : 0;
    EXPECT_EQ(under, kCount);
}

}  // namespace
}  // namespace ok
