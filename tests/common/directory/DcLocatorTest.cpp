// The DC lookup against a small DNS server of the test's own.

#include "DnsTestServer.h"
#include "common/directory/DcLocator.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

// Runs FindPrimaryDomainController while a local DNS server object is alive and checks the host
// name it returns, an empty string meaning none was found.
TEST(DcLocator, PicksTheBestSrvTargetWithoutItsFinalDot)
{
    test::DnsTestServer dns("_ldap._tcp.pdc._msdcs.oktest.lan",
                            {"10:5:389:backup.oktest.lan.", "0:10:389:dc1.oktest.lan.", "0:50:389:dc2.oktest.lan."});
    // The lowest priority comes first, so backup (10) loses to both at 0; then the greater weight
    // decides, 50 over 10.
    EXPECT_EQ(FindPrimaryDomainController("oktest.lan"), "dc2.oktest.lan");
    EXPECT_EQ(FindPrimaryDomainController("OKTEST.LAN."), "dc2.oktest.lan");
    EXPECT_EQ(FindPrimaryDomainController("other.lan"), "");  // NXDOMAIN
}

TEST(DcLocator, NamesThatAreNoDnsNamesAreNotLookedUp)
{
    test::DnsTestServer dns("_ldap._tcp.pdc._msdcs.oktest.lan", {"0:0:389:dc1.oktest.lan"});
    for (const char* domain : {"", "oktest lan", "a/b", "-x", "x\\y", "..."})
        EXPECT_EQ(FindPrimaryDomainController(domain), "") << domain;
}

}  // namespace
}  // namespace ok
