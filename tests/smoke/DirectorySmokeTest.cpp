// Checks that the test domain controller behaves as the other suites rely on.
#include "smoke/SmokeSupport.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>
#include <ldap.h>

#include <QRandomGenerator>

#include <memory>
#include <optional>

using namespace ok::test;

namespace {

struct LdapDeleter {
    void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
using LdapHandle = std::unique_ptr<LDAP, LdapDeleter>;

struct LdapMessageDeleter {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};

// Connects with certificate verification against caFile, StartTLS on ldap://,
// then a simple bind. Returns the handle, or null with the failing step in *error.
LdapHandle Bind(const QString& uri, const QString& caFile, const QString& user, const QString& password,
                std::string* error)
{
    LDAP* raw = nullptr;
    if (ldap_initialize(&raw, uri.toUtf8().constData()) != LDAP_SUCCESS) {
        *error = "ldap_initialize";
        return nullptr;
    }
    LdapHandle ld(raw);
    const int version = LDAP_VERSION3;
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int newContext = 0;
    const QByteArray ca = caFile.toUtf8();
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(ld.get(), LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_CACERTFILE, ca.constData());
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    ldap_set_option(ld.get(), LDAP_OPT_X_TLS_NEWCTX, &newContext);
    if (uri.startsWith(QStringLiteral("ldap://"))) {
        const int rc = ldap_start_tls_s(ld.get(), nullptr, nullptr);
        if (rc != LDAP_SUCCESS) {
            *error = std::string("StartTLS: ") + ldap_err2string(rc);
            return nullptr;
        }
    }
    const QByteArray who = user.toUtf8();
    QByteArray secret = password.toUtf8();
    berval cred{static_cast<ber_len_t>(secret.size()), secret.data()};
    const int rc = ldap_sasl_bind_s(ld.get(), who.constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) {
        *error = std::string("bind: ") + ldap_err2string(rc);
        return nullptr;
    }
    return ld;
}

LdapHandle BindAsAdmin(std::string* error)
{
    const auto& dc = SambaFixture::Get();
    return Bind(dc.ldapUri, dc.caFile, dc.adminUpn, dc.adminPassword, error);
}

// The first value of each named attribute of one entry (base search).
std::optional<QMap<QString, QString>> ReadEntry(LDAP* ld, const QString& dn, const QStringList& attributes)
{
    std::vector<QByteArray> names;
    std::vector<char*> attrs;
    for (const QString& a : attributes) names.push_back(a.toUtf8());
    for (QByteArray& n : names) attrs.push_back(n.data());
    attrs.push_back(nullptr);
    LDAPMessage* raw = nullptr;
    const int rc = ldap_search_ext_s(ld, dn.toUtf8().constData(), LDAP_SCOPE_BASE, "(objectClass=*)", attrs.data(), 0,
                                     nullptr, nullptr, nullptr, 0, &raw);
    std::unique_ptr<LDAPMessage, LdapMessageDeleter> result(raw);
    if (rc != LDAP_SUCCESS) return std::nullopt;
    LDAPMessage* entry = ldap_first_entry(ld, result.get());
    if (!entry) return std::nullopt;
    QMap<QString, QString> values;
    for (const QString& a : attributes) {
        berval** vals = ldap_get_values_len(ld, entry, a.toUtf8().constData());
        if (vals && vals[0])
            values.insert(a, QString::fromUtf8(vals[0]->bv_val, static_cast<qsizetype>(vals[0]->bv_len)));
        ldap_value_free_len(vals);
    }
    return values;
}

constexpr qint64 kTicksPerDay = 864000000000LL;

}  // namespace

TEST(DirectorySmoke, VerifiedStartTlsAndLdapsBindsReadTheDomainMaxPwdAge)
{
    const auto& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    for (const QString& uri : {dc.ldapUri, dc.ldapsUri}) {
        SCOPED_TRACE(uri.toStdString());
        std::string error;
        const LdapHandle ld = BindAsAdmin(&error);
        ASSERT_TRUE(ld) << error;
        const auto domain = ReadEntry(ld.get(), dc.baseDn, {QStringLiteral("maxPwdAge")});
        ASSERT_TRUE(domain.has_value());
        bool ok = false;
        const qint64 maxPwdAge = domain->value(QStringLiteral("maxPwdAge")).toLongLong(&ok);
        EXPECT_TRUE(ok);
        EXPECT_LT(maxPwdAge, 0);  // a real age, as negative 100 ns ticks
    }
}

TEST(DirectorySmoke, BindsFailWithAnUnrelatedCaOrAWrongPasswordOrWithoutTls)
{
    const auto& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    std::string error;
    EXPECT_FALSE(Bind(dc.ldapUri, OtherCaFile(), dc.adminUpn, dc.adminPassword, &error));
    EXPECT_NE(error.find("StartTLS"), std::string::npos) << error;
    EXPECT_FALSE(Bind(dc.ldapsUri, OtherCaFile(), dc.adminUpn, dc.adminPassword, &error));
    EXPECT_FALSE(Bind(dc.ldapUri, dc.caFile, dc.adminUpn, dc.adminPassword + QStringLiteral("x"), &error));
    EXPECT_NE(error.find("bind"), std::string::npos) << error;

    // A simple bind in clear text is refused by the DC itself. It carries a
    // random string: nothing of the real password (not even a part of it)
    // goes over a link without TLS.
    LDAP* raw = nullptr;
    ASSERT_EQ(ldap_initialize(&raw, dc.ldapUri.toUtf8().constData()), LDAP_SUCCESS);
    LdapHandle ld(raw);
    const int version = LDAP_VERSION3;
    ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
    QByteArray secret = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    berval cred{static_cast<ber_len_t>(secret.size()), secret.data()};
    EXPECT_EQ(ldap_sasl_bind_s(ld.get(), dc.adminUpn.toUtf8().constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr,
                               nullptr),
              LDAP_STRONG_AUTH_REQUIRED);
}

TEST(DirectorySmoke, UsersWithDirectValuesAndPsosAreSeenOverLdap)
{
    const auto& dc = SambaFixture::Get();
    ASSERT_TRUE(dc.IsUp());
    const QString ou = dc.AddOu(dc.baseDn, Unique("Smoke, users "));
    ASSERT_FALSE(ou.isEmpty());

    const qint64 lastSet = 132000000000000000LL;  // 2019-04-14, long expired under the domain age
    const qint64 badTime = 131000000000000000LL;
    const QString plain = Unique("smkplain");
    const QString shortAge = Unique("smkshort");
    const QString never = Unique("smknever");
    const QString withPassword = Unique("smkpw");
    std::vector<TestUser> users{
        {ou, plain, QStringLiteral("plain@example.test"), 512, lastSet, badTime, {}, {}},
        {ou,
         shortAge,
         {},
         512,
         lastSet,
         std::nullopt,
         {},
         {{QStringLiteral("givenName"), {QStringLiteral("Zo\u00eb")}}}},
        {ou, never, {}, 514, 0, std::nullopt, {}, {}},
        {ou, withPassword, {}, 66048, std::nullopt, std::nullopt, QStringLiteral("Smoke-pass-1"), {}},
    };
    ASSERT_TRUE(dc.AddUsers(users));
    const QString shortPso = dc.CreatePso(Unique("smk-10d-"), 5, 10);
    const QString neverPso = dc.CreatePso(Unique("smk-never-"), 6, 0);
    ASSERT_FALSE(shortPso.isEmpty());
    ASSERT_FALSE(neverPso.isEmpty());
    const auto dnOf = [&](const QString& name) { return QStringLiteral("CN=%1,%2").arg(name, ou); };
    ASSERT_TRUE(dc.ApplyPso(Unique("smk-10d-"), dnOf(shortAge)));
    ASSERT_TRUE(dc.ApplyPso(Unique("smk-never-"), dnOf(never)));

    std::string error;
    const LdapHandle ld = BindAsAdmin(&error);
    ASSERT_TRUE(ld) << error;
    const auto domain = ReadEntry(ld.get(), dc.baseDn, {QStringLiteral("maxPwdAge")});
    ASSERT_TRUE(domain.has_value());
    const qint64 domainAge = -domain->value(QStringLiteral("maxPwdAge")).toLongLong();

    const QStringList attrs{QStringLiteral("userAccountControl"),
                            QStringLiteral("pwdLastSet"),
                            QStringLiteral("badPasswordTime"),
                            QStringLiteral("mail"),
                            QStringLiteral("givenName"),
                            QStringLiteral("sAMAccountName"),
                            QStringLiteral("msDS-UserPasswordExpiryTimeComputed"),
                            QStringLiteral("msDS-ResultantPSO")};
    const auto p = ReadEntry(ld.get(), dnOf(plain), attrs);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->value(QStringLiteral("sAMAccountName")), plain);
    EXPECT_EQ(p->value(QStringLiteral("userAccountControl")), QStringLiteral("512"));
    EXPECT_EQ(p->value(QStringLiteral("pwdLastSet")), QString::number(lastSet));
    EXPECT_EQ(p->value(QStringLiteral("badPasswordTime")), QString::number(badTime));
    EXPECT_EQ(p->value(QStringLiteral("mail")), QStringLiteral("plain@example.test"));
    EXPECT_EQ(p->value(QStringLiteral("msDS-UserPasswordExpiryTimeComputed")), QString::number(lastSet + domainAge));

    const auto s = ReadEntry(ld.get(), dnOf(shortAge), attrs);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->value(QStringLiteral("msDS-ResultantPSO")), shortPso);
    EXPECT_EQ(s->value(QStringLiteral("msDS-UserPasswordExpiryTimeComputed")),
              QString::number(lastSet + 10 * kTicksPerDay));
    EXPECT_EQ(s->value(QStringLiteral("givenName")), QStringLiteral("Zo\u00eb"));

    const auto n = ReadEntry(ld.get(), dnOf(never), attrs);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->value(QStringLiteral("userAccountControl")), QStringLiteral("514"));
    EXPECT_EQ(n->value(QStringLiteral("pwdLastSet")), QStringLiteral("0"));
    EXPECT_EQ(n->value(QStringLiteral("msDS-ResultantPSO")), neverPso);

    // A later direct write is seen by the running DC too.
    ASSERT_TRUE(dc.SetRaw(dnOf(never), {{QStringLiteral("pwdLastSet"), {QString::number(lastSet)}}}));
    const auto n2 = ReadEntry(ld.get(), dnOf(never), attrs);
    ASSERT_TRUE(n2.has_value());
    EXPECT_EQ(n2->value(QStringLiteral("pwdLastSet")), QString::number(lastSet));
    EXPECT_EQ(n2->value(QStringLiteral("msDS-UserPasswordExpiryTimeComputed")),
              QStringLiteral("9223372036854775807"));  // the PSO says never

    // The user added with a password can bind with it (a bare UPN in the fixture's domain).
    EXPECT_TRUE(Bind(dc.ldapUri, dc.caFile, withPassword + QStringLiteral("@oktest.lan"),
                     QStringLiteral("Smoke-pass-1"), &error))
        << error;
    EXPECT_EQ(ReadEntry(ld.get(), dnOf(withPassword), attrs)->value(QStringLiteral("userAccountControl")),
              QStringLiteral("66048"));

    EXPECT_TRUE(dc.DeleteSubtree(ou));
    EXPECT_FALSE(ReadEntry(ld.get(), dnOf(plain), attrs).has_value());
}
