// Directory access against the real Samba domain controller of the fixtures:
// account tests, domain discovery, OUs and users with their password expiry
// compared with what the DC computes itself.

#include "DnsTestServer.h"
#include "OstrikKestrana/directory/ConsoleDirectory.h"
#include "common/directory/LdapConnection.h"
#include "Tollwick/directory/TollwickDirectory.h"
#include "common/directory/UserQuery.h"
#include "platform/TimeTexts.h"
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QHash>
#include <QLockFile>

#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace ok {
namespace {

const QString kContactError = " Domain either does not exist or could not be contacted !";
constexpr qint64 kUnixEpochTicks = 116444736000000000LL;

// What the test domain holds below its own OU, made once for the suite.
struct TestDomain {
    QString root;     // OU=okdir<pid>,<base>
    QString sub;      // a child OU of root
    QString slash;    // an OU whose name holds "/"
    QString comma;    // an OU whose name holds ","
    QString gone;     // an OU that was removed again
    QDateTime now;    // the clock of the queries
    QDateTime setAt;  // the back-dated pwdLastSet: 30 days before now
};

const TestDomain* g_domain = nullptr;

const test::SambaFixture& Dc() { return test::SambaFixture::Get(); }

class DirectorySamba : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const test::SambaFixture& dc = Dc();
        if (dc.host.isEmpty()) return;
        // Before the first libldap call: the fixture's CA verifies the DC.
        setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);

        static TestDomain domain;
        // Fixed times: every test process of a run shares one set of objects.
        domain.setAt = QDateTime(QDate(2024, 1, 15), QTime(10, 0, 0), Qt::UTC).toLocalTime();
        domain.now = domain.setAt.addSecs(30LL * 86400 + 3600);
        domain.root = "OU=okdirectory," + dc.baseDn;
        domain.sub = "OU=sub," + domain.root;
        domain.slash = "OU=a/b," + domain.root;
        domain.comma = "OU=c\\,d," + domain.root;
        domain.gone = "OU=gone," + domain.root;
        const QString ready = "OU=ready," + domain.root;

        // The first process of a run builds the objects; the others find them.
        QLockFile lock(test::FixtureRoot() + "/directory-testdomain.lock");
        lock.setStaleLockTime(0);
        if (!lock.lock()) {
            ADD_FAILURE() << "cannot lock the test domain";
            return;
        }
        LdapConnection connection;
        LdapEntry entry;
        if (connection.Open(dc.host, dc.adminUpn, dc.adminPassword) != kLdapSuccess) {
            ADD_FAILURE() << "cannot reach the DC";
            return;
        }
        if (connection.ReadEntry(ready, {}, &entry) != kLdapSuccess && !BuildTestDomain(dc, domain)) return;
        g_domain = &domain;
    }

    static bool BuildTestDomain(const test::SambaFixture& dc, const TestDomain& domain)
    {
        const qint64 setAt = test::FileTimeOf(domain.setAt);
        const qint64 badAt = test::FileTimeOf(domain.now.addSecs(-3600));
        if (!dc.SetDomainMaxPwdAgeDays(42) || dc.AddOu(dc.baseDn, "okdirectory") != domain.root ||
            dc.AddOu(domain.root, "sub").isEmpty() || dc.AddOu(domain.root, "a/b").isEmpty() ||
            dc.AddOu(domain.root, "c,d").isEmpty() || dc.AddOu(domain.root, "gone").isEmpty() ||
            !dc.DeleteSubtree(domain.gone))
            return false;

        auto user = [&](const QString& ou, const QString& name, int uac, std::optional<qint64> pwdLastSet) {
            test::TestUser u;
            u.ou = ou;
            u.name = name;
            u.mail = name + "@oktest.lan";
            u.userAccountControl = uac;
            u.pwdLastSet = pwdLastSet;
            return u;
        };
        std::vector<test::TestUser> users{
            user(domain.root, "dir_plain", 512, setAt),    user(domain.root, "dir_pso10", 512, setAt),
            user(domain.root, "dir_psonever", 512, setAt), user(domain.root, "dir_never", 0x10200, setAt),
            user(domain.root, "dir_must", 512, 0),         user(domain.root, "dir_disabled", 514, setAt),
            user(domain.root, "dir_trust", 0x1000, setAt), user(domain.sub, "dir_sub", 512, setAt),
            user(domain.slash, "dir_slash", 512, setAt),   user(domain.comma, "dir_comma", 512, setAt),
        };
        users[0].badPasswordTime = badAt;
        const QString userDn = "CN=%1," + domain.root;
        return dc.AddUsers(users) && !dc.CreatePso("okdir_pso10", 5, 10).isEmpty() &&
               !dc.CreatePso("okdir_psonever", 6, 0).isEmpty() && dc.ApplyPso("okdir_pso10", userDn.arg("dir_pso10")) &&
               dc.ApplyPso("okdir_psonever", userDn.arg("dir_psonever")) && !dc.AddOu(domain.root, "ready").isEmpty();
    }

    void SetUp() override
    {
        if (!g_domain) GTEST_SKIP() << "the Samba fixture is not up";
    }

    static console::CSelDomainUsersInfo* Find(console::stDomainUsersResult& result, const QString& name)
    {
        for (auto& user : result.m_lstUsers) {
            if (user->m_strName == name) return user.get();
        }
        return nullptr;
    }

    // The DC's own expiry of every user of the domain, by DN (lower case).
    static QHash<QString, qint64> ComputedExpiries()
    {
        QHash<QString, qint64> expiries;
        LdapConnection connection;
        EXPECT_EQ(connection.Open(Dc().host, Dc().adminUpn, Dc().adminPassword), kLdapSuccess);
        EXPECT_EQ(connection.Search(connection.DefaultNamingContext(), LdapScope::Subtree, kUserFilter,
                                    {"msDS-UserPasswordExpiryTimeComputed"},
                                    [&](const LdapEntry& entry) {
                                        expiries.insert(entry.dn.toLower(),
                                                        entry.Text("msDS-UserPasswordExpiryTimeComputed").toLongLong());
                                        return true;
                                    }),
                  kLdapSuccess);
        return expiries;
    }
};

TEST_F(DirectorySamba, CheckDomainCredentialsTellsRightFromWrong)
{
    const test::SambaFixture& dc = Dc();
    QString error = "untouched";
    EXPECT_TRUE(console::CheckDomainCredentials("oktest.lan", dc.adminUpn, dc.adminPassword, dc.host, &error));
    EXPECT_EQ(error, "untouched");
    // A bare user name is qualified with the server's domain.
    EXPECT_TRUE(console::CheckDomainCredentials("", dc.adminUser, dc.adminPassword, dc.host, &error));
    EXPECT_TRUE(console::CheckDomainCredentials("", dc.adminUser, dc.adminPassword, dc.ldapsUri, &error));
    EXPECT_TRUE(tollwick::CheckDomainCredentials("", dc.adminUser, dc.adminPassword, dc.host));

    EXPECT_FALSE(console::CheckDomainCredentials("", dc.adminUser, dc.adminPassword + "x", dc.host, &error));
    EXPECT_EQ(error, " Invalid credential !");
    EXPECT_FALSE(tollwick::CheckDomainCredentials("", dc.adminUser, dc.adminPassword + "x", dc.host));

    for (const QString& server : {QString("no-such-host.invalid"), dc.host + ":1"}) {
        error.clear();
        EXPECT_FALSE(console::CheckDomainCredentials("", dc.adminUser, dc.adminPassword, server, &error))
            << server.toStdString();
        EXPECT_EQ(error, kContactError) << server.toStdString();
    }
}

TEST_F(DirectorySamba, CertificatesAreVerified)
{
    // The DC's address written as one decimal number reaches the same server,
    // but its certificate does not name that text: the link is refused.
    const test::SambaFixture& dc = Dc();
    const QStringList octets = dc.host.split('.');
    ASSERT_EQ(octets.size(), 4);
    quint32 number = 0;
    for (const QString& octet : octets) number = number * 256 + octet.toUInt();
    QString error;
    EXPECT_FALSE(console::CheckDomainCredentials("", dc.adminUser, dc.adminPassword, QString::number(number), &error));
    EXPECT_EQ(error, kContactError);
}

TEST_F(DirectorySamba, ConnectToDomainUsesTheSrvRecordOrTheTypedName)
{
    const test::SambaFixture& dc = Dc();
    QString netbios = "untouched";
    QString server = "untouched";
    QString error;
    {
        test::DnsTestServer dns("_ldap._tcp.pdc._msdcs.oktest.lan", {"0:100:389:" + dc.host + "."});
        ASSERT_TRUE(console::ConnectToDomain("oktest.lan", dc.adminUser, dc.adminPassword, &netbios, &server, &error))
            << error.toStdString();
        EXPECT_EQ(server, dc.host);
        EXPECT_EQ(netbios, dc.netbios);
    }
    {
        test::DnsTestServer dns("_ldap._tcp.pdc._msdcs.elsewhere.lan", {"0:100:389:nowhere"});
        netbios.clear();
        server.clear();
        ASSERT_TRUE(console::ConnectToDomain(dc.host, dc.adminUpn, dc.adminPassword, &netbios, &server, &error));
        EXPECT_EQ(server, dc.host);
        EXPECT_EQ(netbios, dc.netbios);

        netbios = "untouched";
        server = "untouched";
        EXPECT_FALSE(console::ConnectToDomain(dc.host, dc.adminUser, "wrong", &netbios, &server, &error));
        EXPECT_EQ(error, " Invalid credential !");
        EXPECT_EQ(netbios, "untouched");
        EXPECT_EQ(server, "untouched");
        // A name DNS does not know is told apart from a server that does not answer.
        BindFailure failure;
        EXPECT_FALSE(console::ConnectToDomain("unknown.invalid", dc.adminUser, dc.adminPassword, &netbios, &server,
                                              &error, &failure));
        EXPECT_EQ(error, kContactError);
        EXPECT_EQ(failure.kind, BindFailureKind::Unreachable);
        EXPECT_TRUE(failure.noDnsRecords);
        EXPECT_FALSE(console::ConnectToDomain(dc.host + ":1", dc.adminUser, dc.adminPassword, &netbios, &server, &error,
                                              &failure));
        EXPECT_EQ(failure.kind, BindFailureKind::Unreachable);
        EXPECT_EQ(failure.server, dc.host + ":1");
        EXPECT_FALSE(failure.noDnsRecords);
        // The domain's record names a server: that one did not answer, whatever DNS says of it.
        EXPECT_FALSE(console::ConnectToDomain("elsewhere.lan", dc.adminUser, dc.adminPassword, &netbios, &server,
                                              &error, &failure));
        EXPECT_EQ(failure.kind, BindFailureKind::Unreachable);
        EXPECT_EQ(failure.server, "nowhere");
        EXPECT_FALSE(failure.noDnsRecords);
    }
}

TEST_F(DirectorySamba, EnumerateDomainOUsListsContainersButNotTheSystemTree)
{
    const test::SambaFixture& dc = Dc();
    QList<console::CDomainOUsData> ous;
    ASSERT_TRUE(console::EnumerateDomainOUs(&ous, dc.host, dc.adminUser, dc.adminPassword));
    ASSERT_FALSE(ous.isEmpty());
    QHash<QString, QString> nameByDn;
    for (const console::CDomainOUsData& ou : ous) {
        EXPECT_FALSE(ou.m_strDN.contains("CN=System," + dc.baseDn, Qt::CaseInsensitive)) << ou.m_strDN.toStdString();
        nameByDn.insert(ou.m_strDN.toLower(), ou.m_strName);
    }
    EXPECT_EQ(nameByDn.value(dc.baseDn.toLower()), "oktest");  // the domain object itself
    EXPECT_EQ(nameByDn.value(("CN=Users," + dc.baseDn).toLower()), "Users");
    EXPECT_EQ(nameByDn.value(g_domain->sub.toLower()), "sub");
    EXPECT_EQ(nameByDn.value(g_domain->slash.toLower()), "a/b");
    EXPECT_EQ(nameByDn.value(g_domain->comma.toLower()), "c,d");
    EXPECT_FALSE(nameByDn.contains(g_domain->gone.toLower()));
    console::FreeDomainOUsList(&ous);
    EXPECT_TRUE(ous.isEmpty());
    console::FreeDomainOUsList(nullptr);
}

TEST_F(DirectorySamba, UsersOfOUsFollowTheRowRules)
{
    const test::SambaFixture& dc = Dc();
    const test::TestClock clock(g_domain->now);
    console::stDomainUsersResult result;
    result.m_bSubtree = false;
    const QStringList ous{g_domain->root, g_domain->gone, g_domain->slash, g_domain->comma};
    ASSERT_TRUE(console::QueryUsersOfOUs(&result, &ous, dc.host, dc.adminUser, dc.adminPassword, &clock));
    EXPECT_EQ(result.m_nMaxPasswordAgeDays, 42);
    // One level: the sub-OU's user is not found; the trust account is counted only.
    EXPECT_EQ(result.m_nRowsSeen, 9);
    ASSERT_EQ(result.m_lstUsers.size(), 8u);
    EXPECT_FALSE(Find(result, "dir_sub"));
    EXPECT_FALSE(Find(result, "dir_trust"));
    EXPECT_EQ(result.m_lstUsers[6]->m_strName, "dir_slash");  // OU after OU, in the order given
    EXPECT_EQ(result.m_lstUsers[7]->m_strName, "dir_comma");

    const QString setText = FormatDirectoryTime(g_domain->setAt);
    const console::CSelDomainUsersInfo* plain = Find(result, "dir_plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->m_strDN, "CN=dir_plain," + g_domain->root);
    EXPECT_EQ(plain->m_strMail, "dir_plain@oktest.lan");
    EXPECT_EQ(plain->m_strPasswordLastSet, setText);
    EXPECT_EQ(plain->m_tPasswordExpiry, g_domain->setAt.addSecs(42LL * 86400));
    EXPECT_EQ(plain->m_strPasswordExpiry, FormatDirectoryTime(g_domain->setAt.addSecs(42LL * 86400)));
    EXPECT_EQ(plain->m_nDaysSinceSet, 30);
    EXPECT_EQ(plain->m_strBadPasswordTime, FormatDirectoryTime(g_domain->now.addSecs(-3600)));
    EXPECT_FALSE(plain->m_bMustChangePassword);

    const console::CSelDomainUsersInfo* pso10 = Find(result, "dir_pso10");
    ASSERT_TRUE(pso10);
    EXPECT_EQ(pso10->m_tPasswordExpiry, g_domain->setAt.addSecs(10LL * 86400));
    const console::CSelDomainUsersInfo* psoNever = Find(result, "dir_psonever");
    ASSERT_TRUE(psoNever);
    EXPECT_EQ(psoNever->m_strPasswordExpiry, "Never Expired");
    EXPECT_FALSE(psoNever->m_tPasswordExpiry.isValid());
    const console::CSelDomainUsersInfo* never = Find(result, "dir_never");
    ASSERT_TRUE(never);
    EXPECT_EQ(never->m_strPasswordExpiry, "Never Expired");
    EXPECT_FALSE(never->m_tPasswordExpiry.isValid());
    EXPECT_EQ(never->m_strPasswordLastSet, setText);
    const console::CSelDomainUsersInfo* must = Find(result, "dir_must");
    ASSERT_TRUE(must);
    EXPECT_TRUE(must->m_bMustChangePassword);
    EXPECT_TRUE(must->m_strPasswordLastSet.isEmpty());
    EXPECT_TRUE(must->m_strPasswordExpiry.isEmpty());
    EXPECT_EQ(must->m_nDaysSinceSet, -1);
    ASSERT_TRUE(Find(result, "dir_disabled"));
    EXPECT_EQ(Find(result, "dir_disabled")->m_tPasswordExpiry, plain->m_tPasswordExpiry);

    console::FreeDomainUsersList(&result);
    EXPECT_TRUE(result.m_lstUsers.empty());

    // With the subtree flag the sub-OU's user is found too.
    result = {};
    result.m_bSubtree = true;
    const QStringList root{g_domain->root};
    ASSERT_TRUE(console::QueryUsersOfOUs(&result, &root, dc.host, dc.adminUser, dc.adminPassword, &clock));
    EXPECT_TRUE(Find(result, "dir_sub"));
    EXPECT_EQ(result.m_lstUsers.size(), 9u);
}

// A bare user name needs the domain's name before the bind; any other form
// binds first and reads the root DSE together with the query's first
// requests, sent to the naming context the chosen OUs or the user name show
// (and again to the domain's own when that was not it). Every way lists the
// same users with the same ages, and the account test with the query agrees.
TEST_F(DirectorySamba, EveryFormOfTheUserNameListsTheSameUsers)
{
    const test::SambaFixture& dc = Dc();
    const test::TestClock clock(g_domain->now);
    struct Outcome {
        bool ok = false;
        int maxAgeDays = 0;
        QStringList rows;
    };
    const auto query = [&](const QString& user, const std::optional<QStringList>& ous, bool withAccountTest) {
        Outcome outcome;
        const UserQueryRequest request =
            UserQueryRequest::Make(dc.host, user, dc.adminPassword, true, ous, DaysRounding::HourMinuteSecond, &clock);
        const auto keep = [&outcome](UserRecord&& record) {
            outcome.rows << record.dn + QLatin1Char('|') + record.passwordExpiryText;
        };
        const UserQueryCounters counters{nullptr, &outcome.maxAgeDays, nullptr};
        if (withAccountTest) {
            BindFailure failure;
            bool queried = false;
            const int rc = TestAccountAndRunUserQuery(request, counters, {&failure, {}, keep, &queried});
            EXPECT_EQ(failure.kind, BindFailureKind::None) << failure.libraryText.toStdString();
            outcome.ok = rc == kLdapSuccess && queried;
        } else {
            outcome.ok = RunUserQuery(request, counters, keep);
        }
        return outcome;
    };
    const QString elsewhere = "OU=gone,DC=elsewhere,DC=example";  // shows another naming context
    const QList<std::optional<QStringList>> ouLists{
        QStringList{g_domain->root, g_domain->gone},
        QStringList{elsewhere, g_domain->root},
        std::nullopt,
    };
    for (const std::optional<QStringList>& ous : ouLists) {
        SCOPED_TRACE(ous ? ous->join(" ; ").toStdString() : std::string("the whole domain"));
        const Outcome bare = query(dc.adminUser, ous, false);
        ASSERT_TRUE(bare.ok);
        ASSERT_FALSE(bare.rows.isEmpty());
        EXPECT_EQ(bare.maxAgeDays, 42);
        for (const QString& user : {dc.adminUpn, dc.adminUpn.toUpper(), dc.netbios + "\\" + dc.adminUser}) {
            for (const bool withAccountTest : {false, true}) {
                SCOPED_TRACE(user.toStdString() + (withAccountTest ? " with the account test" : ""));
                const Outcome other = query(user, ous, withAccountTest);
                EXPECT_TRUE(other.ok);
                EXPECT_EQ(other.maxAgeDays, 42);
                // The whole domain changes while other tests run: only the OUs' users are compared.
                if (ous) {
                    EXPECT_EQ(other.rows, bare.rows);
                }
            }
        }
    }
}

TEST_F(DirectorySamba, OUQueriesFailInsteadOfReturningNothing)
{
    const test::SambaFixture& dc = Dc();
    console::stDomainUsersResult result;
    const QStringList gone{g_domain->gone};
    EXPECT_FALSE(console::QueryUsersOfOUs(&result, &gone, dc.host, dc.adminUser, dc.adminPassword));
    EXPECT_EQ(result.m_nMaxPasswordAgeDays, 42);  // read before the OUs

    const QStringList none;
    EXPECT_TRUE(console::QueryUsersOfOUs(&result, &none, dc.host, dc.adminUser, dc.adminPassword));
    EXPECT_TRUE(result.m_lstUsers.empty());

    // The scheduler passes over OUs that are gone: only gone OUs give no users
    // (its administrators then get the report that says so).
    tollwick::stDomainUsersResult scheduler;
    EXPECT_TRUE(tollwick::QueryUsersOfOUs(&scheduler, &gone, dc.host, dc.adminUser, dc.adminPassword));
    EXPECT_TRUE(scheduler.m_lstUsers.isEmpty());

    // A DN that is no DN at all is an error, not a missing OU, and so is a
    // refused bind; only the bind is a failed connection.
    const QStringList broken{g_domain->root, "not a dn"};
    EXPECT_FALSE(tollwick::QueryUsersOfOUs(&scheduler, &broken, dc.host, dc.adminUser, dc.adminPassword));
    EXPECT_FALSE(scheduler.m_lstUsers.isEmpty());  // what came before the failure stays
    EXPECT_FALSE(scheduler.m_bConnectionFailed);
    EXPECT_FALSE(tollwick::QueryUsersOfOUs(&scheduler, &none, dc.host, dc.adminUser, "wrong"));
    EXPECT_TRUE(scheduler.m_bConnectionFailed);
}

TEST_F(DirectorySamba, EveryExpiryEqualsTheDcsOwn)
{
    const test::SambaFixture& dc = Dc();
    const test::TestClock clock(g_domain->now);
    // This test's own subtree: other tests add users and policies to the
    // shared domain while it runs, and the two queries are not one moment.
    const QStringList root{g_domain->root};
    console::stDomainUsersResult console;
    console.m_bSubtree = true;
    ASSERT_TRUE(console::QueryUsersOfOUs(&console, &root, dc.host, dc.adminUser, dc.adminPassword, &clock));
    tollwick::stDomainUsersResult scheduler;
    scheduler.m_bSubtree = true;
    ASSERT_TRUE(tollwick::QueryUsersOfOUs(&scheduler, &root, dc.host, dc.adminUser, dc.adminPassword, &clock));
    ASSERT_EQ(scheduler.m_lstUsers.size(), static_cast<qsizetype>(console.m_lstUsers.size()));
    EXPECT_EQ(scheduler.m_nRowsSeen, console.m_nRowsSeen);
    EXPECT_GT(console.m_nRowsSeen, static_cast<int>(console.m_lstUsers.size()));  // the trust account

    const QHash<QString, qint64> computed = ComputedExpiries();
    int withExpiry = 0;
    for (qsizetype i = 0; i < scheduler.m_lstUsers.size(); ++i) {
        const console::CSelDomainUsersInfo& c = *console.m_lstUsers[static_cast<size_t>(i)];
        const tollwick::CSelDomainUsersInfo& s = scheduler.m_lstUsers[i];
        SCOPED_TRACE(c.m_strDN.toStdString());
        EXPECT_EQ(s.m_strDN, c.m_strDN);
        EXPECT_EQ(s.m_strPasswordExpiry, c.m_strPasswordExpiry);
        EXPECT_EQ(s.m_tPasswordExpiry, c.m_tPasswordExpiry);
        ASSERT_TRUE(computed.contains(c.m_strDN.toLower()));
        const qint64 dcExpiry = computed.value(c.m_strDN.toLower());
        if (c.m_tPasswordExpiry.isValid()) {
            ++withExpiry;
            EXPECT_EQ(c.m_tPasswordExpiry.toSecsSinceEpoch(), (dcExpiry - kUnixEpochTicks) / 10000000LL);
        } else if (c.m_strPasswordExpiry == "Never Expired") {
            EXPECT_EQ(dcExpiry, std::numeric_limits<qint64>::max());
        } else {
            EXPECT_TRUE(c.m_bMustChangePassword);
            EXPECT_EQ(dcExpiry, 0);
        }
    }
    EXPECT_GE(withExpiry, 6);
}

}  // namespace
}  // namespace ok
