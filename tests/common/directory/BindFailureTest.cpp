// The causes of a failed connection or bind: which step and result mean which
// cause, and the names a server certificate is read to be made out for.

#include "common/directory/BindFailure.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"

#include <gtest/gtest.h>
#include <ldap.h>

namespace ok {
namespace {

TEST(BindFailureKinds, StepAndResultGiveTheCause)
{
    using K = BindFailureKind;
    using S = BindStep;
    using C = CertificateCheck;
    const QString tlsText = QStringLiteral("any text of the TLS layer");
    struct Case {
        BindStep step;
        int rc;
        QString diagnostic;
        bool ldaps;
        CertificateCheck check;
        BindFailureKind kind;
    } cases[] = {
        {S::Bind, LDAP_SUCCESS, {}, false, C::NotMade, K::None},
        {S::Bind, LDAP_INVALID_CREDENTIALS, QStringLiteral("data 52e"), false, C::NotMade, K::RefusedCredentials},
        // an empty user or password is refused before anything is sent
        {S::Prepare, LDAP_INVALID_CREDENTIALS, {}, false, C::NotMade, K::RefusedCredentials},
        {S::Prepare, LDAP_PARAM_ERROR, {}, false, C::NotMade, K::Other},
        // no answer to the StartTLS request, or to the first read on ldaps://
        {S::StartTlsRequest, LDAP_SERVER_DOWN, {}, false, C::NotMade, K::Unreachable},
        {S::StartTlsRequest, LDAP_TIMEOUT, {}, false, C::NotMade, K::Unreachable},
        {S::FirstRead, LDAP_SERVER_DOWN, {}, true, C::NotMade, K::Unreachable},
        // the server said no to StartTLS
        {S::StartTlsRequest, LDAP_UNAVAILABLE, QStringLiteral("no TLS"), false, C::NotMade, K::TlsRefused},
        {S::StartTlsRequest, LDAP_PROTOCOL_ERROR, {}, false, C::NotMade, K::TlsRefused},
        // a failed handshake: what the second look at the certificate found
        {S::TlsHandshake, LDAP_CONNECT_ERROR, tlsText, false, C::NamesHost, K::CertificateUntrusted},
        {S::TlsHandshake, LDAP_CONNECT_ERROR, tlsText, false, C::NotNamingHost, K::CertificateNameMismatch},
        {S::TlsHandshake, LDAP_CONNECT_ERROR, tlsText, false, C::NoTls, K::TlsRefused},
        {S::TlsHandshake, LDAP_CONNECT_ERROR, tlsText, false, C::NotMade, K::TlsRefused},
        {S::FirstRead, LDAP_SERVER_DOWN, tlsText, true, C::NamesHost, K::CertificateUntrusted},
        {S::FirstRead, LDAP_SERVER_DOWN, tlsText, true, C::NotNamingHost, K::CertificateNameMismatch},
        // the look got no answer: the handshake's failure, its certificate unexamined
        {S::TlsHandshake, LDAP_CONNECT_ERROR, tlsText, false, C::NoAnswer, K::TlsUnexamined},
        {S::FirstRead, LDAP_SERVER_DOWN, tlsText, true, C::NoAnswer, K::TlsUnexamined},
        // over StartTLS the first read runs inside TLS already: a lost link
        {S::FirstRead, LDAP_SERVER_DOWN, tlsText, false, C::NotMade, K::Unreachable},
        {S::Directory, LDAP_SERVER_DOWN, {}, false, C::NotMade, K::Unreachable},
        {S::Directory, LDAP_NO_SUCH_OBJECT, {}, false, C::NotMade, K::Other},
        {S::Bind, LDAP_STRONG_AUTH_REQUIRED, {}, false, C::NotMade, K::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyBindFailure(c.step, c.rc, c.diagnostic, c.ldaps, c.check), c.kind)
            << "step " << int(c.step) << " rc " << c.rc << " ldaps " << c.ldaps << " check " << int(c.check);
    }
}

TEST(BindFailureKinds, DescriptionsNameTheServerOnOneLine)
{
    BindFailure failure;
    failure.server = QStringLiteral("dc1.oktest.lan");
    for (BindFailureKind kind :
         {BindFailureKind::RefusedCredentials, BindFailureKind::Unreachable, BindFailureKind::TlsRefused,
          BindFailureKind::CertificateUntrusted, BindFailureKind::CertificateNameMismatch,
          BindFailureKind::TlsUnexamined, BindFailureKind::Other}) {
        failure.kind = kind;
        EXPECT_TRUE(DescribeBindFailure(failure).contains(QStringLiteral("\"dc1.oktest.lan\""))) << int(kind);
    }
    // A server's message cannot add a line to a journal.
    failure.kind = BindFailureKind::Other;
    failure.libraryText = QStringLiteral("Other (e.g. implementation specific) error: x\nwarning: forged");
    failure.server = QStringLiteral("dc\r\n1");
    const QString line = DescribeBindFailure(failure);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("warning: forged")));
}

// A self-signed certificate (DER) made by openssl with SUBJECT and, when
// given, these subject alternative names.
QByteArray MakeCertificate(const test::TempDir& dir, const QString& subject, const QString& altNames)
{
    const QString out = dir.FilePath(QStringLiteral("cert.der"));
    QStringList args{QStringLiteral("req"),
                     QStringLiteral("-x509"),
                     QStringLiteral("-newkey"),
                     QStringLiteral("ec"),
                     QStringLiteral("-pkeyopt"),
                     QStringLiteral("ec_paramgen_curve:P-256"),
                     QStringLiteral("-nodes"),
                     QStringLiteral("-keyout"),
                     dir.FilePath(QStringLiteral("key.pem")),
                     QStringLiteral("-days"),
                     QStringLiteral("1"),
                     QStringLiteral("-subj"),
                     subject,
                     QStringLiteral("-outform"),
                     QStringLiteral("DER"),
                     QStringLiteral("-out"),
                     out};
    if (!altNames.isEmpty()) args << QStringLiteral("-addext") << QStringLiteral("subjectAltName=") + altNames;
    const test::ProcessResult run = test::RunProcess(QStringLiteral("openssl"), args, 30000);
    if (!run.Succeeded()) ADD_FAILURE() << "openssl: " << run.standardError.toStdString();
    return test::ReadFileBytes(out);
}

TEST(CertificateNames, TheNamesOfTheCertificateDecideTheHost)
{
    test::TempDir dir;
    const CertificateNames withAltNames = ReadCertificateNames(
        MakeCertificate(dir, QStringLiteral("/O=Ostrik test/CN=dc1.oktest.lan"),
                        QStringLiteral("DNS:dc1.oktest.lan,DNS:*.branch.oktest.lan,IP:10.0.0.5,IP:fd00::5")));
    EXPECT_EQ(withAltNames.dnsNames, (QStringList{"dc1.oktest.lan", "*.branch.oktest.lan"}));
    EXPECT_EQ(withAltNames.commonNames, QStringList{"dc1.oktest.lan"});
    EXPECT_EQ(withAltNames.addresses.size(), 2);
    const CertificateNames commonNameOnly =
        ReadCertificateNames(MakeCertificate(dir, QStringLiteral("/CN=DC2.OkTest.lan"), {}));

    struct Case {
        const CertificateNames* names;
        const char* host;
        bool named;
    } cases[] = {
        {&withAltNames, "dc1.oktest.lan", true},
        {&withAltNames, "DC1.OKTEST.LAN", true},
        {&withAltNames, "x.branch.oktest.lan", true},
        {&withAltNames, "branch.oktest.lan", false},      // a wildcard needs a first label
        {&withAltNames, "a.b.branch.oktest.lan", false},  // and covers only one
        {&withAltNames, "10.0.0.5", true},
        {&withAltNames, "10.0.0.6", false},
        {&withAltNames, "[fd00::5]", true},
        {&withAltNames, "fd00::6", false},
        {&withAltNames, "dc2.oktest.lan", false},
        {&commonNameOnly, "dc2.oktest.lan", true},
        {&commonNameOnly, "dc1.oktest.lan", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CertificateNamesHost(*c.names, c.host), c.named) << c.host;
}

TEST(CertificateNames, ACutOrGarbledCertificateGivesNoNames)
{
    test::TempDir dir;
    const QByteArray der =
        MakeCertificate(dir, QStringLiteral("/CN=dc1.oktest.lan"), QStringLiteral("DNS:dc1.oktest.lan"));
    ASSERT_FALSE(der.isEmpty());
    // Every cut of the certificate reads within its bytes and finds at most
    // the names that lie wholly before the cut.
    for (qsizetype size = 0; size < der.size(); ++size) {
        const CertificateNames names = ReadCertificateNames(QByteArrayView(der).first(size));
        EXPECT_TRUE(names.dnsNames.isEmpty()) << size;  // the whole certificate is one element
    }
    QByteArray lying = der;
    lying[1] = char(0x84);  // a length of four bytes that runs past the end
    EXPECT_TRUE(ReadCertificateNames(lying).commonNames.isEmpty());
    EXPECT_TRUE(ReadCertificateNames(QByteArray("\x30\x80\x00\x00", 4)).dnsNames.isEmpty());
}

}  // namespace
}  // namespace ok
