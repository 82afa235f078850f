#pragma once

// The directory as the scheduler's runs need it: the account test before
// every domain visit and schedule run, and the user queries. One interface
// for both runs, so each can be tested without a directory.

#include "Tollwick/directory/TollwickDirectory.h"
#include "common/directory/BindFailure.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "platform/Clock.h"

#include <QStringList>

#include <optional>

namespace ok::tollwick {

enum class AccountTestResult {
    Ok,
    InvalidCredentials,  // the server refused the user name or password
    Failed,              // anything else: unreachable, TLS, no naming context ...
};

class SchedulerDirectory {
public:
    virtual ~SchedulerDirectory() = default;
    // *FAILURE gets the cause of a failed test, naming the server (kind None
    // on success).
    virtual AccountTestResult TestAccount(const DomainConnectionSettings& account, BindFailure* failure) = 0;
    // With OU_DNS, the users one level below each OU; without, the whole
    // domain. False when the query failed or was cut short: its users must
    // not be reported.
    virtual bool QueryUsers(const DomainConnectionSettings& account, const std::optional<QStringList>& ouDns,
                            stDomainUsersResult* result) = 0;
};

// The real one: bind over TLS and read the domain's naming context object;
// the scheduler's user queries.
class LdapSchedulerDirectory final : public SchedulerDirectory {
public:
    explicit LdapSchedulerDirectory(const ok::Clock* clock = nullptr) : m_clock(clock) {}
    AccountTestResult TestAccount(const DomainConnectionSettings& account, BindFailure* failure) override;
    bool QueryUsers(const DomainConnectionSettings& account, const std::optional<QStringList>& ouDns,
                    stDomainUsersResult* result) override;

private:
    const ok::Clock* m_clock;
};

}  // namespace ok::tollwick
