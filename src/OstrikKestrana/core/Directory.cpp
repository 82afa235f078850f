/*
 * Carries the console's directory work either to the live functions or to the object set in the
 * services. Callers ask DirectoryOf for a Directory and use it through the base class, so they
 * need not know which one they got. The base supplies one combined operation, an account test
 * followed by a query, built from the virtual calls; the live class replaces it with a function of
 * its own.
 */
#include "OstrikKestrana/core/Directory.h"

#include "OstrikKestrana/core/ConsoleServices.h"

namespace ok::console {
namespace {

class Live final : public Directory {
public:
    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override
    {
        // The namespace must be spelled out: inside this class the plain name finds the member
        // first, and the call would recurse without end. The other forwards are qualified for the
        // same reason.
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
    AccountUsersOutcome CheckAndQueryUsers(const AccountUsersRequest& request, stDomainUsersResult* result) override
    {
        return ok::console::CheckAndQueryUsers(request, result);
    }
};

}  // namespace

// A refused account returns before the result is touched, so outcome.queried keeps its initial
// value and only the error text and cause are filled in.
AccountUsersOutcome Directory::CheckAndQueryUsers(const AccountUsersRequest& request, stDomainUsersResult* result)
{
    AccountUsersOutcome outcome;
    outcome.accepted = CheckDomainCredentials(request.domain, request.user, request.password, request.server,
                                              &outcome.errorText, &outcome.failure);
    if (!outcome.accepted) return outcome;
    // Runs on the calling thread, after the account passed and before the query starts; an unset
    // callback is skipped.
    if (request.accepted) request.accepted();
    // Only a null list means the whole domain; an empty but non-null list still goes to
    // QueryUsersOfOUs.
    result->m_bSubtree = request.ouDns == nullptr;
    outcome.queried =
        request.ouDns
            ? QueryUsersOfOUs(result, request.ouDns, request.server, request.user, request.password, request.clock)
            : QueryUsersOfDomain(result, request.server, request.user, request.password, request.clock);
    return outcome;
}

Directory& LiveDirectory()
{
    // Built on the first call, which C++ makes safe even when several threads arrive together.
    static Live live;
    return live;
}

Directory& DirectoryOf(const ConsoleServices& services)
{
    // Callers may keep the address, as the dashboard does, so a directory set here must outlive
    // them.
    return services.directory != nullptr ? *services.directory : LiveDirectory();
}

}  // namespace ok::console
