#pragma once
// What the tests need to make a directory connection fail for each cause
// against the real domain controller: a CA that did not sign its certificate,
// an address its certificate does not name, and a server without TLS.

#include <QProcess>
#include <QString>

namespace ok::test {

// While it lives, libldap trusts only CA_FILE for new connections (its
// global CA setting, which LDAPTLS_CACERT gives at start-up).
class ScopedLdapTrust {
public:
    explicit ScopedLdapTrust(const QString& caFile);
    ~ScopedLdapTrust();
    ScopedLdapTrust(const ScopedLdapTrust&) = delete;
    ScopedLdapTrust& operator=(const ScopedLdapTrust&) = delete;

private:
    QByteArray m_previous;
};

// A loopback address that the test certificates do not name: the DC reached
// through a proxy listening there shows a certificate for another host.
QString UnnamedLoopbackAddress();

// An LDAP server that answers StartTLS with "unavailable", as a directory
// server without a certificate does (tests/fixtures/ldap_without_tls.py).
class LdapWithoutTls {
public:
    LdapWithoutTls();
    ~LdapWithoutTls();
    LdapWithoutTls(const LdapWithoutTls&) = delete;
    LdapWithoutTls& operator=(const LdapWithoutTls&) = delete;

    int Port() const { return m_port; }
    QString Address() const;  // "<the run's loopback address>:<port>"

private:
    QProcess m_process;
    int m_port = 0;
};

}  // namespace ok::test
