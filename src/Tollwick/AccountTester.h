#pragma once

// The account test before every domain visit, behind an interface so the
// visit can be tested without a directory.

#include "common/directory/BindFailure.h"
#include "common/domaintree/DomainSettingsTree.h"

namespace ok::tollwick {

enum class AccountTestResult {
    Ok,
    InvalidCredentials,  // the server refused the user name or password
    Failed,              // anything else: unreachable, TLS, no naming context ...
};

class AccountTester {
public:
    virtual ~AccountTester() = default;
    // *FAILURE gets the cause of a failed test, naming the server (kind None
    // on success).
    virtual AccountTestResult Test(const DomainConnectionSettings& account, BindFailure* failure) = 0;
};

// The real test: bind over TLS and read the domain's naming context object.
class DirectoryAccountTester final : public AccountTester {
public:
    AccountTestResult Test(const DomainConnectionSettings& account, BindFailure* failure) override;
};

}  // namespace ok::tollwick
