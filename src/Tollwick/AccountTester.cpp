#include "Tollwick/AccountTester.h"

#include "common/directory/LdapConnection.h"
#include "common/directory/UserQuery.h"

namespace ok::tollwick {

AccountTestResult DirectoryAccountTester::Test(const DomainConnectionSettings& account, BindFailure* failure)
{
    // The same test as CheckDomainCredentials, keeping the result code so a
    // refused password can be told from an unreachable server.
    const int rc = ok::TestDomainAccount(account.server, account.user, account.password, failure);
    if (rc == kLdapSuccess) return AccountTestResult::Ok;
    if (rc == kLdapInvalidCredentials) return AccountTestResult::InvalidCredentials;
    return AccountTestResult::Failed;
}

}  // namespace ok::tollwick
