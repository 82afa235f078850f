#pragma once
// Users and a fake directory for the dashboard's tests. The fake's query
// can be held on a latch, so a test sees the dashboard while it counts.

#include "OstrikKestrana/dashboard/DashboardCountJob.h"
#include "support/gui/ScriptedDirectory.h"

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

inline QList<ok::console::CSelDomainUsersInfo> MakeDashboardUsers(const QList<DashboardUser>& specs)
{
    QList<ok::console::CSelDomainUsersInfo> users;
    for (const DashboardUser& spec : specs) users.append(MakeDashboardUser(spec));
    return users;
}

}  // namespace ok::test
