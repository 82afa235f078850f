/*
 * Passes a report's three directory calls on unchanged to the console's own functions, through one
 * shared object. That object keeps no state, so results and error details reach the caller only
 * through the pointers passed in and the returned flag.
 */
#include "OstrikKestrana/reports/ReportDirectory.h"

namespace ok::console {

namespace {

class LiveDirectory final : public ReportDirectory {
public:
    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override
    {
        // The full qualification is needed: the plain name would find this member first and call
        // itself without end.
        return ok::console::CheckDomainCredentials(domain, user, password, server, errorText, failure);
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

ReportDirectory& LiveReportDirectory()
{
    // Built on the first call and owned here, so callers keep the reference but must not delete
    // it.
    static LiveDirectory directory;
    return directory;
}

}  // namespace ok::console
