#pragma once
// Users and a fake directory for the dashboard's tests. The fake's query
// can be held on a latch, so a test sees the dashboard while it counts.

#include "OstrikKestrana/dashboard/DashboardCountJob.h"

#include <condition_variable>
#include <mutex>

namespace ok::test {

struct DashboardUser {
    QDateTime expiry;
    QString expiryText;
    QDateTime badTime;
    QString badText;
    int daysSinceSet = -1;
    QString setText;
};

inline ok::console::CSelDomainUsersInfo MakeDashboardUser(const DashboardUser& spec)
{
    ok::console::CSelDomainUsersInfo user;
    user.m_tPasswordExpiry = spec.expiry;
    user.m_strPasswordExpiry = spec.expiryText;
    user.m_tBadPasswordTime = spec.badTime;
    user.m_strBadPasswordTime = spec.badText;
    user.m_nDaysSinceSet = spec.daysSinceSet;
    user.m_strPasswordLastSet = spec.setText;
    user.m_bMustChangePassword = spec.setText.isEmpty();
    return user;
}

class FakeDashboardDirectory final : public ok::console::DashboardDirectory {
public:
    bool CheckDomainCredentials(const QString& domain, const QString& user, const QString& password,
                                const QString& server, QString* errorText, ok::BindFailure* failure) override
    {
        std::lock_guard guard(m_lock);
        ++checks;
        lastAccount = {domain, user, password, server};
        if (!refusal.isEmpty()) {
            *errorText = refusal;
            if (failure) *failure = {refusalCause, server, 0, {}};
            return false;
        }
        return true;
    }
    bool QueryUsersOfDomain(ok::console::stDomainUsersResult* result, const QString&, const QString&, const QString&,
                            const ok::Clock*) override
    {
        std::unique_lock guard(m_lock);
        ++queries;
        inQuery = true;
        m_released.wait(guard, [this] { return !blocked; });
        inQuery = false;
        for (const DashboardUser& spec : users) {
            result->m_lstUsers.push_back(std::make_unique<ok::console::CSelDomainUsersInfo>(MakeDashboardUser(spec)));
        }
        return queryOk;
    }

    // Queries wait from now until Release.
    void Block()
    {
        std::lock_guard guard(m_lock);
        blocked = true;
    }
    void Release()
    {
        {
            std::lock_guard guard(m_lock);
            blocked = false;
        }
        m_released.notify_all();
    }
    template <class F>
    auto With(F f)
    {
        std::lock_guard guard(m_lock);
        return f(*this);
    }

    // Guarded by the lock (use With from the test thread).
    QList<DashboardUser> users;
    bool queryOk = true;
    QString refusal;  // non-empty: the account test fails with this text
    ok::BindFailureKind refusalCause = ok::BindFailureKind::RefusedCredentials;  // and this cause
    int checks = 0;
    int queries = 0;
    bool inQuery = false;
    bool blocked = false;
    ok::DomainConnectionSettings lastAccount;

private:
    std::mutex m_lock;
    std::condition_variable m_released;
};

}  // namespace ok::test
