// The test domain controller behind a proxy that holds back every reply: the
// connection waits without spinning on the CPU.

#include "common/directory/LdapWaiting.h"
#include "common/directory/UserQuery.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <utility>
#include <ctime>

namespace ok {
namespace {

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The calling thread's CPU time and the wall time since the object was made.
class Spent {
public:
    Spent() : m_cpu(ThreadCpuSeconds()) { m_wall.start(); }
    double Cpu() const { return ThreadCpuSeconds() - m_cpu; }
    double Wall() const { return m_wall.elapsed() / 1000.0; }

private:
    double m_cpu;
    QElapsedTimer m_wall;
};

// StartTLS on the LDAP port, and TLS from the start on the LDAPS port.
constexpr std::pair<int, const char*> kTlsWays[] = {{389, ""}, {636, "ldaps://"}};

TEST(SlowDirectoryServer, WaitingForASlowServerCostsNoCpu)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    for (const auto& [port, scheme] : kTlsWays) {
        test::TcpProxy proxy(dc.host, port, {.delayMs = 700});
        ASSERT_NE(proxy.Port(), 0);
        const Spent spent;
        EXPECT_EQ(TestDomainAccount(QString::fromLatin1(scheme) + proxy.Address(), dc.adminUpn, dc.adminPassword),
                  kLdapSuccess)
            << scheme;
        const double cpu = spent.Cpu();
        const double waited = spent.Wall();
        ASSERT_GT(waited, 2.0) << scheme;  // the replies were held back
        // A wait that spins reads the socket in a loop for the whole time; one
        // that blocks or polls uses next to nothing of it.
        EXPECT_LT(cpu, waited / 10) << scheme << ": cpu " << cpu << " s in " << waited << " s";
    }
}

// The users of OU, in the order the query hands them over.
QStringList UsersOf(const QString& server, const test::SambaFixture& dc, const QString& ou, bool* ok)
{
    QStringList names;
    const UserQueryRequest request = UserQueryRequest::Make(server, dc.adminUser, dc.adminPassword, false,
                                                            QStringList{ou}, DaysRounding::HourMinuteSecond, nullptr);
    *ok = RunUserQuery(request, {}, [&names](UserRecord&& user) {
        names << user.dn + QLatin1Char('|') + user.passwordLastSetText + QLatin1Char('|') + user.mail;
    });
    return names;
}

TEST(SlowDirectoryServer, AQueryThatWaitsInStepsServesItsCallerBetweenHeldRepliesWithTheSameUsers)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    const QString tag = QStringLiteral("steps%1").arg(QCoreApplication::applicationPid());
    const QString ou = dc.AddOu(dc.baseDn, tag);
    ASSERT_FALSE(ou.isEmpty());
    std::vector<test::TestUser> users;
    for (int i = 0; i < 3; ++i) {
        test::TestUser user;
        user.ou = ou;
        user.name = tag + QString::number(i);
        user.mail = user.name + QStringLiteral("@oktest.lan");
        user.pwdLastSet = 133500000000000000LL + i * 864000000000LL;
        users.push_back(user);
    }
    ASSERT_TRUE(dc.AddUsers(users));
    bool ok = false;
    const QStringList direct = UsersOf(dc.host, dc, ou, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(direct.size(), 3);

    constexpr int kHoldMs = 300;
    for (const auto& [port, scheme] : kTlsWays) {
        test::TcpProxy proxy(dc.host, port, {.delayMs = kHoldMs});
        ASSERT_NE(proxy.Port(), 0);
        qint64 longestGap = 0;
        int steps = 0;
        QElapsedTimer gap;
        gap.start();
        const LdapWaitScope waiting([&] {
            ++steps;
            longestGap = std::max(longestGap, gap.restart());
        });
        const Spent spent;
        const QString server = QString::fromLatin1(scheme) + proxy.Address();
        EXPECT_EQ(TestDomainAccount(server, dc.adminUpn, dc.adminPassword), kLdapSuccess) << scheme;
        EXPECT_EQ(UsersOf(server, dc, ou, &ok), direct) << scheme;
        EXPECT_TRUE(ok) << scheme;
        longestGap = std::max(longestGap, gap.elapsed());
        const double cpu = spent.Cpu();
        const double waited = spent.Wall();
        // Every held reply (StartTLS, the TLS handshake, the bind, each
        // search) was waited for in steps: no wait held the caller as long
        // as the proxy held a reply, and the steps do not spin.
        EXPECT_GT(steps, 10) << scheme;
        EXPECT_LT(longestGap, kHoldMs) << scheme;
        EXPECT_LT(cpu, waited / 10) << scheme << ": cpu " << cpu << " s in " << waited << " s";
    }
}

}  // namespace
}  // namespace ok
