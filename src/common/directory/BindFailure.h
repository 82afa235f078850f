#pragma once

// Why a connection to a directory server, or the bind on it, failed: the one
// place that turns libldap's result code, its diagnostic message and the
// step that failed into a cause an administrator can act on. Both programs
// say these causes (the console in its messages, the scheduler in its
// journal), so a certificate the machine does not trust is never reported as
// an unreachable domain.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

struct ldap_conncb;

namespace ok {

enum class BindFailureKind {
    None,                     // no failure
    RefusedCredentials,       // the server refused the user name or password
    Unreachable,              // no answer: name not found, port closed, timeout, link lost
    TlsRefused,               // StartTLS refused, or no TLS session on that port
    CertificateUntrusted,     // the certificate's issuer is not trusted here (or it is out of date)
    CertificateNameMismatch,  // the certificate is made out for another host name
    TlsUnexamined,            // the handshake failed and the second look at the certificate got no answer
    TlsStartTimedOut,         // connected, but StartTLS and handshake were not done within the deadline
    Other,                    // anything else; the library's text says what
};

// What the connection was doing when it failed.
enum class BindStep {
    Prepare,          // before anything was sent: the server text, the handle
    StartTlsRequest,  // the StartTLS request (ldap://)
    TlsHandshake,     // the TLS handshake after StartTLS was accepted (ldap://)
    FirstRead,        // the root DSE read; on ldaps:// this connects and makes the handshake
    Bind,             // the simple bind
    Directory,        // a later read or search over the secured, bound link
};

// What a second look at the server's certificate found, made only after a
// handshake failed: a fresh connection that accepts any certificate, only
// to read the one the server presents (nothing is sent over it).
enum class CertificateCheck {
    NotMade,
    NoTls,          // even that handshake failed: the server speaks no TLS there
    NamesHost,      // the certificate names the host: its trust failed
    NotNamingHost,  // the certificate is made out for another name
    NoAnswer,       // no connection, no answer within the look's deadline, or a reset link
};

// The look's one deadline, connect, StartTLS and handshake together; every
// directory connection's start has the same.
inline constexpr int kCertificateLookSeconds = 10;

struct BindFailure {
    BindFailureKind kind = BindFailureKind::None;
    QString server;       // the server as it was given (host[:port] or an ldaps:// address)
    int resultCode = 0;   // libldap's result code
    QString libraryText;  // libldap's text for the code and its diagnostic message
    // Unreachable because DNS knows no such host name (found out only where
    // the console searched for a typed domain and no record named its server).
    bool noDnsRecords = false;

    bool IsTlsCause() const
    {
        return kind == BindFailureKind::TlsRefused || kind == BindFailureKind::CertificateUntrusted ||
               kind == BindFailureKind::CertificateNameMismatch || kind == BindFailureKind::TlsUnexamined ||
               kind == BindFailureKind::TlsStartTimedOut;
    }
};

// True when RC at STEP means the TLS handshake failed. On ldaps:// the first
// read connects: a failure that left a diagnostic came from the handshake, a
// failure to connect leaves none.
bool IsTlsHandshakeFailure(BindStep step, int resultCode, const QString& diagnostic, bool ldaps);

// The cause of a failure with RC at STEP; CHECK is what the second look at the
// certificate found after a handshake failure.
BindFailureKind ClassifyBindFailure(BindStep step, int resultCode, const QString& diagnostic, bool ldaps,
                                    CertificateCheck check);

// The cause as a clause naming the server, e.g. `the certificate of server
// "dc1" is not trusted ...`; never a password.
QString DescribeBindFailure(const BindFailure& failure);

// The names a server certificate (DER) is made out for: its subject
// alternative DNS names and addresses and its subject's common names.
// Nothing for a certificate that cannot be read.
struct CertificateNames {
    QStringList dnsNames;
    QList<QByteArray> addresses;  // 4 or 16 bytes
    QStringList commonNames;
};
CertificateNames ReadCertificateNames(QByteArrayView der);

// Whether NAMES cover HOST (a host name, or an IPv4 or IPv6 address) as
// libldap's host check does: an exact name ignoring case, a "*." wildcard for
// the first label, an equal address, or a common name.
bool CertificateNamesHost(const CertificateNames& names, const QString& host);

// The second look at the certificate of the server at URI (StartTLS first on
// ldap://), its names compared with the host of URI. It ends within
// kCertificateLookSeconds, however slowly the server answers; while an
// LdapWaitScope lives on the thread it waits in that scope's steps.
// CONNECTED (when given) is libldap's connect callback for the connection
// (the one that lets a stop of the program cut its socket).
CertificateCheck CheckServerCertificate(const QString& uri, ldap_conncb* connected = nullptr);

}  // namespace ok
