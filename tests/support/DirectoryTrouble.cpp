/*
 * Changes libldap's process-wide CA setting for a scope, derives a loopback address from the run's
 * own, and runs a helper script as a server for as long as its object lives. Both classes work
 * through constructor and destructor, so the old CA file comes back and the script stops when the
 * object goes.
 */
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
    // The null handle means the global options. The new context must come after the CA file,
    // because it is built from the options set by then; an empty name clears the setting.
    if (ldap_set_option(nullptr, LDAP_OPT_X_TLS_CACERTFILE, caFile.isEmpty() ? nullptr : caFile.constData()) !=
            LDAP_OPT_SUCCESS ||
        ldap_set_option(nullptr, LDAP_OPT_X_TLS_NEWCTX, &client) != LDAP_OPT_SUCCESS)
        ADD_FAILURE() << "libldap did not take the CA file " << caFile.toStdString();
}

}  // namespace

ScopedLdapTrust::ScopedLdapTrust(const QString& caFile)
{
    char* previous = nullptr;
    // libldap hands out a copy that the caller frees. With no earlier setting m_previous stays
    // empty, and the destructor then clears the option.
    if (ldap_get_option(nullptr, LDAP_OPT_X_TLS_CACERTFILE, &previous) == LDAP_OPT_SUCCESS && previous) {
        m_previous = previous;
        ldap_memfree(previous);
    }
    UseCaFile(caFile.toLocal8Bit());
}

ScopedLdapTrust::~ScopedLdapTrust() { UseCaFile(m_previous); }

QString UnnamedLoopbackAddress()
{
    // The certificates name 127.0.0.1 and the run's own address 127.a.b.c;
    // 127.77.b.c (127.78.b.c for a run on 127.77.*) is neither, and another
    // run's is another address.
    const QStringList parts = TestLoopbackAddress().split(QLatin1Char('.'));
    if (parts.size() != 4) return QStringLiteral("127.77.0.1");
    const QString second = parts[1] == QLatin1String("77") ? QStringLiteral("78") : QStringLiteral("77");
    return QStringLiteral("127.%1.%2.%3").arg(second, parts[2], parts[3]);
}

LdapWithoutTls::LdapWithoutTls()
{
    m_port = StartPortScript(m_process, QStringLiteral(OK_LDAP_WITHOUT_TLS_SCRIPT),
                             {QStringLiteral("--listen"), TestLoopbackAddress()});
}

LdapWithoutTls::~LdapWithoutTls() { StopPortScript(m_process); }

QString LdapWithoutTls::Address() const { return TestLoopbackAddress() + QLatin1Char(':') + QString::number(m_port); }

}  // namespace ok::test
