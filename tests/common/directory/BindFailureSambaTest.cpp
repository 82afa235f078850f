// Each cause of a failed account test, made for real against the test domain
// controller: a refused password, a closed port, a CA that did not sign the
// DC's certificate, an address the certificate does not name, and no TLS.

#include "common/directory/LdapConnection.h"
#include "common/directory/LdapWaiting.h"
#include "common/directory/UserQuery.h"
#include "support/DirectoryTrouble.h"
#include "support/Fixtures.h"
#include "support/TcpProxy.h"
#include "smoke/SmokeSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cstdlib>
#include <optional>

namespace ok {
namespace {

const char* KindName(BindFailureKind kind)
{
    switch (kind) {
        case BindFailureKind::None: return "none";
        case BindFailureKind::RefusedCredentials: return "refused credentials";
        case BindFailureKind::Unreachable: return "unreachable";
        case BindFailureKind::TlsRefused: return "TLS refused";
        case BindFailureKind::CertificateUntrusted: return "certificate untrusted";
        case BindFailureKind::CertificateNameMismatch: return "certificate name mismatch";
        case BindFailureKind::TlsUnexamined: return "TLS failure, certificate unexamined";
        case BindFailureKind::TlsStartTimedOut: return "TLS start timed out";
        case BindFailureKind::Other: return "other";
    }
    return "?";
}

class BindFailureSamba : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const test::SambaFixture& dc = test::SambaFixture::Get();
        if (dc.IsUp()) setenv("LDAPTLS_CACERT", dc.caFile.toLocal8Bit().constData(), 1);
    }
    const test::SambaFixture& dc = test::SambaFixture::Get();
};

TEST_F(BindFailureSamba, EachCauseOfAFailedAccountTestIsToldApart)
{
    ASSERT_TRUE(dc.IsUp());
    const QString unnamed = test::UnnamedLoopbackAddress();
    test::TcpProxy plainProxy(dc.host, 389, {.listenHost = unnamed});
    test::TcpProxy tlsProxy(dc.host, 636, {.listenHost = unnamed});
    test::LdapWithoutTls withoutTls;
    ASSERT_NE(plainProxy.Port(), 0);
    ASSERT_NE(tlsProxy.Port(), 0);
    ASSERT_NE(withoutTls.Port(), 0);

    struct Case {
        QString server;
        QString password;
        std::optional<QString> trustedCa;  // set: only this CA is trusted
        BindFailureKind kind;
    } cases[] = {
        {dc.host, dc.adminPassword, {}, BindFailureKind::None},
        {dc.ldapsUri, dc.adminPassword, {}, BindFailureKind::None},
        {dc.host, test::Unique("wrong-"), {}, BindFailureKind::RefusedCredentials},
        {dc.host + ":1", dc.adminPassword, {}, BindFailureKind::Unreachable},
        {"ldaps://" + dc.host + ":1", dc.adminPassword, {}, BindFailureKind::Unreachable},
        {dc.host, dc.adminPassword, test::OtherCaFile(), BindFailureKind::CertificateUntrusted},
        {dc.ldapsUri, dc.adminPassword, test::OtherCaFile(), BindFailureKind::CertificateUntrusted},
        {plainProxy.Address(), dc.adminPassword, {}, BindFailureKind::CertificateNameMismatch},
        {"ldaps://" + tlsProxy.Address(), dc.adminPassword, {}, BindFailureKind::CertificateNameMismatch},
        {withoutTls.Address(), dc.adminPassword, {}, BindFailureKind::TlsRefused},
        {"ldaps://" + dc.host + ":389", dc.adminPassword, {}, BindFailureKind::TlsRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        std::optional<test::ScopedLdapTrust> trust;
        if (c.trustedCa) trust.emplace(*c.trustedCa);
        BindFailure failure;
        failure.kind = BindFailureKind::Other;
        const int rc = TestDomainAccount(c.server, dc.adminUpn, c.password, &failure);
        EXPECT_EQ(rc == kLdapSuccess, c.kind == BindFailureKind::None);
        EXPECT_EQ(failure.kind, c.kind) << KindName(failure.kind) << " instead of " << KindName(c.kind) << ": "
                                        << failure.libraryText.toStdString();
        if (c.kind == BindFailureKind::None) continue;
        EXPECT_EQ(failure.server, c.server);
        EXPECT_FALSE(DescribeBindFailure(failure).contains(c.password));
    }
}

// The handshake fails (the certificate names another host), and the second
// connection that looks at the certificate gets no answer: the server drips
// its reply a byte a second, or resets the connection. The look ends within
// its one deadline, and the failure is told as a TLS failure whose
// certificate could not be examined, never as a refused TLS session.
TEST_F(BindFailureSamba, ALookAtTheCertificateWithoutAnAnswerEndsInTimeAndSaysSo)
{
    ASSERT_TRUE(dc.IsUp());
    const QString unnamed = test::UnnamedLoopbackAddress();
    struct Case {
        int port;
        const char* scheme;
        test::ProxyFaults faults;
    } cases[] = {
        {636, "ldaps://", {.dripMs = 1000, .faultyFrom = 2, .listenHost = unnamed}},  // the handshake drips
        {389, "", {.dripMs = 1000, .faultyFrom = 2, .listenHost = unnamed}},          // the StartTLS reply drips
        // the link is reset half-way through the server's first answer
        {636, "ldaps://", {.cutAfterBytes = 100, .faultyFrom = 2, .listenHost = unnamed}},
    };
    for (const Case& c : cases) {
        test::TcpProxy proxy(dc.host, c.port, c.faults);
        ASSERT_NE(proxy.Port(), 0);
        const QString server = QString::fromLatin1(c.scheme) + proxy.Address();
        SCOPED_TRACE(server.toStdString() + (c.faults.dripMs ? " drips" : " is cut"));
        QElapsedTimer spent;
        spent.start();
        BindFailure failure;
        EXPECT_NE(TestDomainAccount(server, dc.adminUpn, dc.adminPassword, &failure), kLdapSuccess);
        const qint64 ms = spent.elapsed();
        EXPECT_EQ(failure.kind, BindFailureKind::TlsUnexamined)
            << KindName(failure.kind) << ": " << failure.libraryText.toStdString();
        const QString said = DescribeBindFailure(failure);
        EXPECT_TRUE(said.contains(QStringLiteral("could not be examined"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("refused a TLS session"))) << said.toStdString();
        // Bounded by the look's one deadline (10 s), not by each read's.
        EXPECT_LT(ms, 30000);
        const QString log = proxy.Log();
        EXPECT_TRUE(
            log.contains(c.faults.dripMs ? QStringLiteral("connection 2 drips") : QStringLiteral("connection 2 cut")))
            << log.toStdString();
    }
}

// A server whose certificate is trusted drips its StartTLS answer, or answers
// StartTLS and then drips its handshake, a byte a second: the connection's
// start (connect, StartTLS, handshake) has one deadline of 10 s, and the
// failure says the TLS start did not finish in time, not that the certificate
// is in doubt (no second connection looks at it). The account test alone and
// the account test with the query, the latter waiting in steps as the
// console's Generate does, with the caller served between them.
TEST_F(BindFailureSamba, ADrippingTlsStartEndsAtItsDeadlineAndIsSaidAsATimeOut)
{
    ASSERT_TRUE(dc.IsUp());
    struct Case {
        const char* what;
        int port;
        const char* scheme;
        int dripAfterReplies;
    } cases[] = {
        {"the handshake after StartTLS drips", 389, "", 1},
        {"the StartTLS answer drips", 389, "", 0},
        {"the handshake of ldaps:// drips", 636, "ldaps://", 0},
    };
    for (const Case& c : cases) {
        for (const bool stepped : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (stepped ? ", in steps" : ""));
            test::TcpProxy proxy(dc.host, c.port, {.dripMs = 1000, .dripAfterReplies = c.dripAfterReplies});
            ASSERT_NE(proxy.Port(), 0);
            const QString server = QString::fromLatin1(c.scheme) + proxy.Address();
            int steps = 0;
            qint64 longestGap = 0;
            QElapsedTimer gap;
            gap.start();
            std::optional<LdapWaitScope> waiting;
            if (stepped)
                waiting.emplace([&] {
                    ++steps;
                    longestGap = std::max(longestGap, gap.restart());
                });
            QElapsedTimer spent;
            spent.start();
            BindFailure failure;
            if (stepped) {
                const UserQueryRequest request = UserQueryRequest::Make(
                    server, dc.adminUpn, dc.adminPassword, true, std::nullopt, DaysRounding::HourMinuteSecond, nullptr);
                EXPECT_NE(TestAccountAndRunUserQuery(request, {}, {.failure = &failure}), kLdapSuccess);
            } else {
                EXPECT_NE(TestDomainAccount(server, dc.adminUpn, dc.adminPassword, &failure), kLdapSuccess);
            }
            const qint64 ms = spent.elapsed();
            EXPECT_EQ(failure.kind, BindFailureKind::TlsStartTimedOut)
                << KindName(failure.kind) << ": " << failure.libraryText.toStdString();
            const QString said = DescribeBindFailure(failure);
            EXPECT_EQ(said, QStringLiteral("server \"%1\" did not finish the TLS start in time (connect, StartTLS "
                                           "and handshake within 10 seconds)")
                                .arg(server));
            // The one deadline, not a read's time limit (120 s) or the proxy's
            // own end of a drip (60 s).
            EXPECT_LT(ms, 20000);
            const QString log = proxy.Log();
            EXPECT_TRUE(log.contains(QStringLiteral("connection 1 drips"))) << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("connection 2"))) << log.toStdString();
            if (stepped) {
                EXPECT_GT(steps, 100);
                EXPECT_LT(longestGap, 1000);
            }
        }
    }
}

TEST_F(BindFailureSamba, AReadFailingAfterTheBindIsTheConnectionsFailure)
{
    ASSERT_TRUE(dc.IsUp());
    LdapConnection connection;
    ASSERT_EQ(connection.Open(dc.host, dc.adminUpn, dc.adminPassword), kLdapSuccess);
    EXPECT_EQ(connection.Failure().kind, BindFailureKind::None);
    LdapEntry entry;
    const int rc = connection.ReadEntry("OU=nowhere-" + test::Unique("x") + "," + dc.baseDn, {}, &entry);
    EXPECT_EQ(connection.NoteFailure(rc).kind, BindFailureKind::Other);
    EXPECT_EQ(connection.Failure().server, dc.host);
    EXPECT_EQ(connection.Failure().resultCode, kLdapNoSuchObject);
}

}  // namespace
}  // namespace ok
