#include "Tollwick/directory/SchedulerDirectory.h"

#include "common/directory/LdapConnection.h"
#include "common/directory/UserQuery.h"

namespace ok::tollwick {

AccountTestResult LdapSchedulerDirectory::TestAccount(const DomainConnectionSettings& account, BindFailure* failure)
{
    // The same test as CheckDomainCredentials, keeping the result code so a
    // refused password can be told from an unreachable server.
    const int rc = ok::TestDomainAccount(account.server, account.user, account.password, failure);
    if (rc == kLdapSuccess) return AccountTestResult::Ok;
    if (rc == kLdapInvalidCredentials) return AccountTestResult::InvalidCredentials;
    return AccountTestResult::Failed;
}

bool LdapSchedulerDirectory::QueryUsers(const DomainConnectionSettings& account,
                                        const std::optional<QStringList>& ouDns, stDomainUsersResult* result)
{
    if (ouDns) {
        result->m_bSubtree = false;
        return QueryUsersOfOUs(result, &*ouDns, account.server, account.user, account.password, m_clock);
    }
    result->m_bSubtree = true;
    return QueryUsersOfDomain(result, account.server, account.user, account.password, m_clock);
}

}  // namespace ok::tollwick
