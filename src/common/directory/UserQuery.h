#pragma once

// The user query both programs run: binds, reads the domain's maximum
// password age, searches the domain or each chosen OU, and hands every listed
// user's record to the caller. Each facade copies them into its own layout.

#include "common/directory/LdapConnection.h"
#include "common/directory/UserRowRules.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace ok {

inline constexpr char kUserFilter[] = "(&(objectClass=user)(objectCategory=person))";

struct UserQueryRequest {
    QString server;
    QString user;
    QString password;
    bool subtree = true;               // else one level under each base
    std::optional<QStringList> ouDns;  // nullopt: the whole domain
    DaysRounding rounding = DaysRounding::HourMinuteSecond;
    // With chosen OUs that all no longer exist: true gives a successful query
    // with no users, false a failed one.
    bool everyOuGoneIsEmpty = false;
    QDateTime now;
    QTimeZone zone;  // invalid: local time

    // A request in the system's local time, now taken from `clock` (the system
    // clock when null).
    static UserQueryRequest Make(const QString& server, const QString& user, const QString& password, bool subtree,
                                 std::optional<QStringList> ouDns, DaysRounding rounding, const Clock* clock);
};

// What the caller's query record keeps; written as the query goes, so a
// failed query leaves what it had counted.
struct UserQueryCounters {
    int* rowsSeen = nullptr;            // +1 for every result row, dropped rows too
    int* maxPasswordAgeDays = nullptr;  // the domain's, -1 = never
    // Set when the query failed for want of a working connection: the
    // connection, TLS or bind failed, or the link was lost or timed out.
    bool* connectionFailed = nullptr;
    // Gets the chosen OUs that no longer exist (passed over), in their order.
    QStringList* goneOuDns = nullptr;
};

// What a program's facade may ask of the query beyond its record.
struct UserQueryOptions {
    bool everyOuGoneIsEmpty = false;   // see UserQueryRequest
    bool* connectionFailed = nullptr;  // see UserQueryCounters
    QStringList* goneOuDns = nullptr;  // see UserQueryCounters
};

// True when every search ran to its end. False when the bind, the naming
// context, the domain's maximum age or a search fails; an OU that no longer
// exists is passed over, but when every chosen OU is gone the query fails
// (unless the request says such a query has no users).
// Records already handed over stay with the caller.
bool RunUserQuery(const UserQueryRequest& request, const UserQueryCounters& counters,
                  const std::function<void(UserRecord&&)>& onUser);

// Runs the query for a program's query record (its m_bSubtree,
// m_nRowsSeen, m_nMaxPasswordAgeDays), handing every user to `append`.
template <class Result, class Append>
bool QueryUsersInto(Result* result, std::optional<QStringList> ouDns, const QString& server, const QString& user,
                    const QString& password, DaysRounding rounding, const Clock* clock, Append append,
                    const UserQueryOptions& options = {})
{
    if (!result) return false;
    UserQueryRequest request =
        UserQueryRequest::Make(server, user, password, result->m_bSubtree, std::move(ouDns), rounding, clock);
    request.everyOuGoneIsEmpty = options.everyOuGoneIsEmpty;
    return RunUserQuery(
        request, {&result->m_nRowsSeen, &result->m_nMaxPasswordAgeDays, options.connectionFailed, options.goneOuDns},
        [result, &append](UserRecord&& record) { append(result, std::move(record)); });
}

// The account test of both programs: bind, then read the domain's naming
// context object. Returns the libldap result code; *FAILURE (when given) gets
// its cause (kind None on success).
int TestDomainAccount(const QString& server, const QString& user, const QString& password,
                      BindFailure* failure = nullptr);

// What the caller of TestAccountAndRunUserQuery hears besides the result.
struct AccountQueryHooks {
    BindFailure* failure = nullptr;  // the account test's cause (kind None on success)
    std::function<void()> accepted;  // runs once the test passed, before any user is handed over
    std::function<void(UserRecord&&)> onUser;
    bool* queried = nullptr;  // the query ran to its end (false when the test failed)
};

// The account test (as TestDomainAccount) and then the user query (as
// RunUserQuery) on one connection with one bind: the test's read of the
// domain object is the query's read of the maximum password age. Returns the
// account test's result code.
int TestAccountAndRunUserQuery(const UserQueryRequest& request, const UserQueryCounters& counters,
                               const AccountQueryHooks& hooks);

}  // namespace ok
