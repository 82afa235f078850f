#pragma once

// The account test before every domain visit, behind an interface so the
// visit can be tested without a directory.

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
    virtual AccountTestResult Test(const DomainConnectionSettings& account) = 0;
};

// The real test: bind over TLS and read the domain's naming context object.
class DirectoryAccountTester final : public AccountTester {
public:
    AccountTestResult Test(const DomainConnectionSettings& account) override;
};

}  // namespace ok::tollwick
