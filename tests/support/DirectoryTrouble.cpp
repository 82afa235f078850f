#include "support/DirectoryTrouble.h"

#include "support/Fixtures.h"
#include "support/TcpProxy.h"

#include <gtest/gtest.h>
#include <ldap.h>

namespace ok::test {

namespace {

void UseCaFile(const QByteArray& caFile)
{
    const int client = 0;
    if (ldap_set_option(nullptr, LDAP_OPT_X_TLS_CACERTFILE, caFile.isEmpty() ? nullptr : caFile.constData()) !=
            LDAP_OPT_SUCCESS ||
        ldap_set_option(nullptr, LDAP_OPT_X_TLS_NEWCTX, &client) != LDAP_OPT_SUCCESS)
        ADD_FAILURE() << "libldap did not take the CA file " << caFile.toStdString();
}

}  // namespace

ScopedLdapTrust::ScopedLdapTrust(const QString& caFile)
{
    char* previous = nullptr;
    if (ldap_get_option(nullptr, LDAP_OPT_X_TLS_CACERTFILE, &previous) == LDAP_OPT_SUCCESS && previous) {
        m_previous = previous;
        ldap_memfree(previous);
    }
    UseCaFile(caFile.toLocal8Bit());
}

ScopedLdapTrust::~ScopedLdapTrust() { UseCaFile(m_previous); }

QString UnnamedLoopbackAddress()
{
    // The certificates name 127.0.0.1 and the DC's own address, which the
    // fixtures take from OK_TEST_DC_ADDRESS (so the SMTP tests need no DC).
    return qEnvironmentVariable("OK_TEST_DC_ADDRESS") == QLatin1String("127.77.0.1") ? QStringLiteral("127.77.0.2")
                                                                                     : QStringLiteral("127.77.0.1");
}

LdapWithoutTls::LdapWithoutTls()
{
    m_port = StartPortScript(m_process, QStringLiteral(OK_LDAP_WITHOUT_TLS_SCRIPT), {});
}

LdapWithoutTls::~LdapWithoutTls() { StopPortScript(m_process); }

QString LdapWithoutTls::Address() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }

}  // namespace ok::test
