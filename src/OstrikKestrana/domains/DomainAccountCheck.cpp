/*
 * Tests a domain's account in two steps: read the connection settings stored under the domain's
 * name, then try the credentials they hold against the directory. A failure in either step leaves
 * ok false with an error text, which Message() turns into the text to show, so callers need not
 * know which step failed.
 */
#include "OstrikKestrana/domains/DomainAccountCheck.h"

#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/ConsoleServices.h"
#include "OstrikKestrana/core/Directory.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "platform/Folders.h"

namespace ok::console {

DomainAccountResult TestDomainAccount(const ConsoleServices& services, const QString& activeDomain)
{
    DomainAccountResult result;
    const QString name = activeDomain.trimmed();
    // Set before the checks so that an early failure still names the requested domain.
    result.domain = name;
    QString domain;
    QString user;
    QString password;
    QString server;
    // An empty name would read the info folder itself; a name with a separator another folder.
    if (name.isEmpty() || !IsSafePathComponent(name) ||
        !ActiveDomainOf(services).ReadDomainSettingsOf(services.dataRoot, name, &domain, &user, &password, &server)) {
        result.errorText = kSettingsUnreadableError;
        return result;
    }
    result.domain = domain;
    result.ok = DirectoryOf(services).CheckDomainCredentials(domain, user, password, server, &result.errorText,
                                                             &result.failure);
    // Overwritten before release, since clear() alone does not erase the characters.
    password.fill(QLatin1Char('\0'));
    password.clear();
    return result;
}

QString DomainAccountResult::Message() const
{
    return ok ? QString() : ConnectionFailureMessage(domain, errorText, failure);
}

}  // namespace ok::console
