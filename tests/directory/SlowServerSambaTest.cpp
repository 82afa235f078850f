// The test domain controller behind a proxy that holds back every reply: the
// connection waits without spinning on the CPU.

#include "common/directory/UserQuery.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"

#include <gtest/gtest.h>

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

TEST(SlowDirectoryServer, WaitingForASlowServerCostsNoCpu)
{
    const test::SambaFixture& dc = test::SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    // StartTLS on the LDAP port, and TLS from the start on the LDAPS port.
    for (const auto& [port, scheme] : {std::pair{389, ""}, std::pair{636, "ldaps://"}}) {
        test::TcpProxy proxy(dc.host, port, {.delayMs = 700});
        ASSERT_NE(proxy.Port(), 0);
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = ThreadCpuSeconds();
        EXPECT_EQ(TestDomainAccount(QString::fromLatin1(scheme) + proxy.Address(), dc.adminUpn, dc.adminPassword),
                  kLdapSuccess)
            << scheme;
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const double waited = wall.elapsed() / 1000.0;
        ASSERT_GT(waited, 2.0) << scheme;  // the replies were held back
        // A wait that spins reads the socket in a loop for the whole time; one
        // that blocks or polls uses next to nothing of it.
        EXPECT_LT(cpu, waited / 10) << scheme << ": cpu " << cpu << " s in " << waited << " s";
    }
}

}  // namespace
}  // namespace ok
