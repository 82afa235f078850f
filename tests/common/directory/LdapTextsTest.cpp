// What reaches libldap: server texts, user names, the System container test,
// and the refusals that happen before anything is sent.

#include "OstrikKestrana/directory/ConsoleDirectory.h"
#include "common/directory/DomainEntries.h"
#include "common/directory/LdapConnection.h"
#include "Tollwick/directory/TollwickDirectory.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

// Checks the text rules for server strings, user names and distinguished names, then the refusals
// a caller sees when a bad server or a missing credential stops a connection. The text helpers are
// called directly on literals and need no directory. The refusal tests go through LdapConnection
// and the console and tollwick entry points, with a loopback port nobody listens on to tell an
// early refusal from a failed connection.
TEST(ServerUri, OnlyAHostAndAPortBecomeAUri)
{
    struct Case {
        const char* server;
        const char* uri;
        bool startTls;
    } cases[] = {
        {"dc1.oktest.lan", "ldap://dc1.oktest.lan", true},
        {" 127.0.0.2 ", "ldap://127.0.0.2", true},
        {"dc1:3389", "ldap://dc1:3389", true},
        {"[::1]:389", "ldap://[::1]:389", true},
        {"ldaps://dc1.oktest.lan", "ldaps://dc1.oktest.lan", false},
        {"LDAP://dc1/", "ldap://dc1", true},
        {"dc1/DC=evil", "", true},
        {"dc1?cn?sub", "", true},
        {"dc1 dc2", "", true},
        {"user@dc1", "", true},
        {"", "", true},
        {"ldap://", "", true},
    };
    for (const Case& c : cases) {
        bool startTls = false;
        EXPECT_EQ(LdapConnection::ServerUri(c.server, &startTls), QString(c.uri)) << c.server;
        if (*c.uri) {
            EXPECT_EQ(startTls, c.startTls) << c.server;
        }
    }
}

TEST(UserNames, BareNamesAreQualifiedWithTheDomain)
{
    EXPECT_EQ(LdapConnection::DnsDomainOfNamingContext("DC=oktest,DC=lan"), "oktest.lan");
    EXPECT_EQ(LdapConnection::DnsDomainOfNamingContext("dc=a, dc=b,DC=c"), "a.b.c");
    EXPECT_EQ(LdapConnection::QualifyUserName("Administrator", "oktest.lan"), "Administrator@oktest.lan");
    EXPECT_EQ(LdapConnection::QualifyUserName("ann@other.lan", "oktest.lan"), "ann@other.lan");
    EXPECT_EQ(LdapConnection::QualifyUserName("OKTEST\\ann", "oktest.lan"), "OKTEST\\ann");
    EXPECT_EQ(LdapConnection::QualifyUserName("CN=ann,DC=oktest,DC=lan", "oktest.lan"), "CN=ann,DC=oktest,DC=lan");
}

TEST(SystemContainer, ItAndEverythingBelowIt)
{
    const QString nc = "DC=oktest,DC=lan";
    EXPECT_TRUE(IsUnderSystemContainer("CN=System,DC=oktest,DC=lan", nc));
    EXPECT_TRUE(IsUnderSystemContainer("CN=Policies,CN=System,DC=oktest,DC=lan", nc));
    EXPECT_TRUE(IsUnderSystemContainer("cn=policies,cn=system,dc=OKTEST,dc=lan", nc));
    EXPECT_FALSE(IsUnderSystemContainer("DC=oktest,DC=lan", nc));
    EXPECT_FALSE(IsUnderSystemContainer("CN=Users,DC=oktest,DC=lan", nc));
    // CN=System is part of the OU's value here, not a component of its own, so a plain search for
    // the text would wrongly match.
    EXPECT_FALSE(IsUnderSystemContainer("OU=CN=System,DC=oktest,DC=lan", nc));
    // An OU named "a,CN=System": its comma is escaped, so it is no separator.
    EXPECT_FALSE(IsUnderSystemContainer("OU=a\\,CN=System,DC=oktest,DC=lan", nc));
    // Unescaped by C++, this reads OU=a\\,CN=System: the first backslash escapes the second, so
    // the comma does separate and CN=System is a real parent.
    EXPECT_TRUE(IsUnderSystemContainer("OU=a\\\\,CN=System,DC=oktest,DC=lan", nc));
}

TEST(Refusals, EmptyUserOrPasswordIsRefusedBeforeBinding)
{
    // Port 1 on loopback: nothing listens, so a connection attempt would give
    // the "could not be contacted" text instead.
    LdapConnection connection;
    EXPECT_EQ(connection.Open("127.0.0.1:1", "Administrator", ""), kLdapInvalidCredentials);
    EXPECT_EQ(connection.Open("127.0.0.1:1", "", "secret"), kLdapInvalidCredentials);

    QString error;
    EXPECT_FALSE(console::CheckDomainCredentials("oktest.lan", "Administrator", "", "127.0.0.1:1", &error));
    EXPECT_EQ(error, " Invalid credential !");
    EXPECT_FALSE(tollwick::CheckDomainCredentials("oktest.lan", "Administrator", "", "127.0.0.1:1"));
}

TEST(Refusals, UnusableServersGiveTheContactText)
{
    for (const char* server : {"127.0.0.1:1", "dc1/DC=evil", ""}) {
        // Preset so that the comparison below proves each failure wrote the text itself.
        QString error = "untouched";
        EXPECT_FALSE(console::CheckDomainCredentials("d", "u", "p", server, &error)) << server;
        EXPECT_EQ(error, " Domain either does not exist or could not be contacted !") << server;
    }
    // Filled beforehand to show that a failed enumeration does not clear the caller's list.
    QList<console::CDomainOUsData> ous{{"keep", "OU=keep"}};
    EXPECT_FALSE(console::EnumerateDomainOUs(&ous, "127.0.0.1:1", "u", "p"));
    ASSERT_EQ(ous.size(), 1);  // left as the caller set it
    console::stDomainUsersResult result;
    EXPECT_FALSE(console::QueryUsersOfDomain(&result, "127.0.0.1:1", "u", "p"));
    EXPECT_TRUE(result.m_lstUsers.empty());
}

}  // namespace
}  // namespace ok
