#pragma once
// Stand-ins for the scheduler's timers and directory. Header only: the
// tests that use them link the scheduler's library.

#include "Tollwick/directory/SchedulerDirectory.h"
#include "Tollwick/TimerSeam.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include <utility>

namespace ok::test {

// Records which timers are armed; the test fires the events itself.
class FakeTimers final : public ok::tollwick::TimerSeam {
public:
    void StartTimer(int id, int ms) override { armed[id] = ms; }
    void KillTimer(int id) override { armed.remove(id); }
    QMap<int, int> armed;  // id -> period of the armed timers
};

// The scheduler's directory, scripted. The account test answers every
// account with ANSWER, or with the answer ANSWERS holds for its user name,
// and records the domains in test order; the user queries hand back USERS
// (only the first of them when a query fails).
class FakeSchedulerDirectory final : public ok::tollwick::SchedulerDirectory {
public:
    explicit FakeSchedulerDirectory(ok::tollwick::AccountTestResult answer = ok::tollwick::AccountTestResult::Ok,
                                    QMap<QString, ok::tollwick::AccountTestResult> answers = {})
        : result(answer), byUser(std::move(answers))
    {}
    ok::tollwick::AccountTestResult TestAccount(const ok::DomainConnectionSettings& account,
                                                ok::BindFailure* failure) override
    {
        tested << account.domain;
        const ok::tollwick::AccountTestResult answer = byUser.value(account.user, result);
        if (failure) {
            *failure = {};
            if (answer != ok::tollwick::AccountTestResult::Ok) {
                failure->kind = answer == ok::tollwick::AccountTestResult::InvalidCredentials
                                    ? ok::BindFailureKind::RefusedCredentials
                                    : causeByUser.value(account.user, cause);
                failure->server = account.server;
            }
        }
        return answer;
    }
    bool QueryUsers(const ok::DomainConnectionSettings& account, const std::optional<QStringList>& ouDns,
                    ok::tollwick::stDomainUsersResult* found) override
    {
        ++queries;
        queriedAccount = account;
        queriedOus = ouDns;
        lastSubtree = !ouDns;
        found->m_bSubtree = lastSubtree;
        const bool failed = fail || (ouDns && failOus);
        found->m_lstUsers = failed ? users.mid(0, 1) : users;
        found->m_bConnectionFailed = failed && connectionFailed;
        if (ouDns)
            for (const QString& dn : *ouDns)
                if (goneOus.contains(dn)) found->m_arrGoneOUDNs << dn;
        return !failed;
    }

    // The account test.
    ok::tollwick::AccountTestResult result;
    QMap<QString, ok::tollwick::AccountTestResult> byUser;
    // The cause of a failure other than refused credentials, by user name.
    ok::BindFailureKind cause = ok::BindFailureKind::Unreachable;
    QMap<QString, ok::BindFailureKind> causeByUser;
    QStringList tested;  // the domain names in test order

    // The user queries.
    QList<ok::tollwick::CSelDomainUsersInfo> users;
    bool fail = false;             // every query fails
    bool failOus = false;          // only the queries of chosen OUs fail
    bool connectionFailed = true;  // a failure is a lost connection (else a refused search)
    QStringList goneOus;           // chosen OUs (DNs) a query finds no longer there
    int queries = 0;
    ok::DomainConnectionSettings queriedAccount;
    std::optional<QStringList> queriedOus;  // none: the whole domain
    bool lastSubtree = false;
};

}  // namespace ok::test
