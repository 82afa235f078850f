#pragma once
// Stand-ins for the scheduler's timers and account test. Header only: the
// tests that use them link the scheduler's library.

#include "Tollwick/AccountTester.h"
#include "Tollwick/TimerSeam.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>

namespace ok::test {

// Records which timers are armed; the test fires the events itself.
class FakeTimers final : public ok::tollwick::TimerSeam {
public:
    void StartTimer(int id, int ms) override { armed[id] = ms; }
    void KillTimer(int id) override { armed.remove(id); }
    QMap<int, int> armed;  // id -> period of the armed timers
};

// Answers every account with ANSWER, or with the answer ANSWERS holds for its
// user name; records the domains in test order.
class FakeAccountTester final : public ok::tollwick::AccountTester {
public:
    explicit FakeAccountTester(ok::tollwick::AccountTestResult answer = ok::tollwick::AccountTestResult::Ok,
                               QMap<QString, ok::tollwick::AccountTestResult> answers = {})
        : result(answer), byUser(std::move(answers))
    {}
    ok::tollwick::AccountTestResult Test(const ok::DomainConnectionSettings& account, ok::BindFailure* failure) override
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
    ok::tollwick::AccountTestResult result;
    QMap<QString, ok::tollwick::AccountTestResult> byUser;
    // The cause of a failure other than refused credentials, by user name.
    ok::BindFailureKind cause = ok::BindFailureKind::Unreachable;
    QMap<QString, ok::BindFailureKind> causeByUser;
    QStringList tested;  // the domain names in test order
};

}  // namespace ok::test
