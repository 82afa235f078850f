#include "OstrikKestrana/core/Directory.h"

#include "OstrikKestrana/core/ConsoleServices.h"

namespace ok::console {
namespace {

class Live final : public Directory {
public:
    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override
    {
        return ok::console::CheckDomainCredentials(domain, user, password, server, errorText, failure);
    }
    bool ConnectToDomain(const QString& domain, const QString& user, const QString& password, QString* netbiosName,
                         QString* server, QString* errorText, ok::BindFailure* failure) override
    {
        return ok::console::ConnectToDomain(domain, user, password, netbiosName, server, errorText, failure);
    }
    bool EnumerateDomainOUs(QList<CDomainOUsData>* ous, const QString& server, const QString& user,
                            const QString& password) override
    {
        return ok::console::EnumerateDomainOUs(ous, server, user, password);
    }
    bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                            const QString& password, const ok::Clock* clock) override
    {
        return ok::console::QueryUsersOfDomain(result, server, user, password, clock);
    }
    bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server,
                         const QString& user, const QString& password, const ok::Clock* clock) override
    {
        return ok::console::QueryUsersOfOUs(result, ouDns, server, user, password, clock);
    }
};

}  // namespace

Directory& LiveDirectory()
{
    static Live live;
    return live;
}

Directory& DirectoryOf(const ConsoleServices& services)
{
    return services.directory != nullptr ? *services.directory : LiveDirectory();
}

}  // namespace ok::console
