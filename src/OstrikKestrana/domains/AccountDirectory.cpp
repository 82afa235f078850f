/*
 * Passes the domain area's two directory calls to the console's free functions and picks the
 * implementation in use. An object set in the services takes precedence; otherwise one shared
 * forwarding object serves the callers.
 */
#include "OstrikKestrana/domains/AccountDirectory.h"

#include "OstrikKestrana/core/ConsoleServices.h"
#include "OstrikKestrana/directory/ConsoleDirectory.h"

namespace ok::console {
namespace {

class RealAccountDirectory final : public AccountDirectory {
public:
    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override
    {
        // The qualified name is needed: a plain call would find this method itself and recurse
        // without end.
        return ok::console::CheckDomainCredentials(domain, user, password, server, errorText, failure);
    }
    bool ConnectToDomain(const QString& domain, const QString& user, const QString& password, QString* netbiosName,
                         QString* server, QString* errorText, ok::BindFailure* failure) override
    {
        return ok::console::ConnectToDomain(domain, user, password, netbiosName, server, errorText, failure);
    }
};

}  // namespace

AccountDirectory& Accounts(const ConsoleServices& services)
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static RealAccountDirectory real;
    return services.accounts != nullptr ? *services.accounts : real;
}

}  // namespace ok::console
