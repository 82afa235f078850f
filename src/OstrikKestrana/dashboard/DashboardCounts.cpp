#include "OstrikKestrana/dashboard/DashboardCounts.h"

#include "common/directory/UserRowRules.h"

#include <optional>

namespace ok::console {
namespace {

bool HasExpiry(const CSelDomainUsersInfo& user)
{
    return !user.m_strPasswordExpiry.isEmpty() && user.m_strPasswordExpiry != NeverExpiredText();
}

// Counts in each window of DAYS days that makes IN_WINDOW true.
template <class InWindow>
void CountWindows(WindowCounts& counts, InWindow inWindow)
{
    for (size_t i = 0; i < kDashboardWindowDays.size(); ++i) {
        if (inWindow(kDashboardWindowDays[i])) ++counts[i];
    }
}

// The windows are measured in local wall-clock time, so a window of k days
// is k calendar days whatever daylight saving does in between.
void CountTimeWindows(const QDateTime& userTime, const QDateTime& now, bool ahead, WindowCounts& counts)
{
    const std::optional<qint64> user = WallClockTicks(userTime);
    const std::optional<qint64> current = WallClockTicks(now);
    if (!user || !current) return;
    CountWindows(counts, [&](int days) {
        const qint64 window = days * kFileTimeTicksPerDay;
        return ahead ? *current + window > *user : *user > *current - window;
    });
}

}  // namespace

bool DashboardCounts::NothingCounted() const
{
    for (const WindowCounts& counts : kinds) {
        for (int n : counts) {
            if (n >= 1) return false;
        }
    }
    return true;
}

void CountUser(const CSelDomainUsersInfo& user, const QDateTime& now, int kind, WindowCounts& counts)
{
    switch (kind) {
        case kKindExpiring:
            if (user.m_tPasswordExpiry.isValid() && CompareWholeSeconds(user.m_tPasswordExpiry, now) > 0 &&
                HasExpiry(user)) {
                CountTimeWindows(user.m_tPasswordExpiry, now, true, counts);
            }
            break;
        case kKindExpired:
            if (user.m_tPasswordExpiry.isValid() && CompareWholeSeconds(user.m_tPasswordExpiry, now) < 0 &&
                HasExpiry(user)) {
                CountTimeWindows(user.m_tPasswordExpiry, now, false, counts);
            }
            break;
        case kKindBadPassword:
            if (!user.m_strBadPasswordTime.isEmpty()) CountTimeWindows(user.m_tBadPasswordTime, now, false, counts);
            break;
        case kKindChanged:
            if (!user.m_strPasswordLastSet.isEmpty()) {
                CountWindows(counts, [&](int days) { return user.m_nDaysSinceSet < days; });
            }
            break;
        default: break;
    }
}

namespace {

// Runs the query and hands every user with the time of its count to COUNT.
// A failed query counts nobody: a cut-short list would show too few users
// as if they were all.
template <class Count>
bool CountQueriedUsers(const DomainUserQuery& query, const ok::Clock& clock, Count count)
{
    stDomainUsersResult result;
    result.m_bSubtree = true;
    const bool ok = query(&result);
    if (ok) {
        for (const auto& user : result.m_lstUsers) count(*user, clock.Now());
    }
    FreeDomainUsersList(&result);
    return ok;
}

}  // namespace

bool CountKind(int kind, const DomainUserQuery& query, const ok::Clock& clock, WindowCounts* counts)
{
    *counts = {};
    WindowCounts found{};
    const bool ok = CountQueriedUsers(query, clock, [&](const CSelDomainUsersInfo& user, const QDateTime& now) {
        CountUser(user, now, kind, found);
    });
    if (ok) *counts = found;
    return ok;
}

bool CountAllKinds(const DomainUserQuery& query, const ok::Clock& clock, DashboardCounts* counts)
{
    *counts = {};
    DashboardCounts found;
    const bool ok = CountQueriedUsers(query, clock, [&](const CSelDomainUsersInfo& user, const QDateTime& now) {
        for (int kind : kDashboardKinds) CountUser(user, now, kind, found.Of(kind));
    });
    if (ok) *counts = found;
    return ok;
}

}  // namespace ok::console
