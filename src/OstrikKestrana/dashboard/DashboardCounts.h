#pragma once

// What the dashboard counts: for each of its four kinds, how many users fall
// into the windows of 7, 15 and 30 days. Plain functions of the user records
// and the time; the query is handed in, so they run on a worker or in a test.

#include "OstrikKestrana/directory/ConsoleDirectory.h"
#include "platform/Clock.h"

#include <array>
#include <functional>

namespace ok::console {

// The kinds of count, with the code -1 for all four together.
enum DashboardKind : int {
    kAllDashboardKinds = -1,
    kKindExpiring = 1,     // password expires within the window
    kKindExpired = 2,      // password expired within the window
    kKindBadPassword = 3,  // bad password attempt within the window
    kKindChanged = 4,      // password set within the window
};
inline constexpr std::array<int, 4> kDashboardKinds{kKindExpiring, kKindExpired, kKindBadPassword, kKindChanged};
inline constexpr std::array<int, 3> kDashboardWindowDays{7, 15, 30};

// The three counts of one kind, for 7, 15 and 30 days.
using WindowCounts = std::array<int, 3>;

struct DashboardCounts {
    std::array<WindowCounts, 4> kinds{};  // by kind code - 1

    WindowCounts& Of(int kind) { return kinds.at(static_cast<size_t>(kind - 1)); }
    const WindowCounts& Of(int kind) const { return kinds.at(static_cast<size_t>(kind - 1)); }
    // Every one of the twelve counts below 1.
    bool NothingCounted() const;
    bool operator==(const DashboardCounts&) const = default;
};

// Adds USER to the windows of KIND it falls into, as seen at NOW. Every
// window test is strict and the windows are cumulative; the expiry and the
// bad-password windows are measured in local wall-clock time.
void CountUser(const CSelDomainUsersInfo& user, const QDateTime& now, int kind, WindowCounts& counts);

// One directory query of the whole domain into the record handed in.
using DomainUserQuery = std::function<bool(stDomainUsersResult*)>;

// One kind from its own query. A failed query counts nobody (false).
bool CountKind(int kind, const DomainUserQuery& query, const ok::Clock& clock, WindowCounts* counts);
// The four kinds from one query (the same counts as four CountKind calls);
// a failed query counts nobody (false).
bool CountAllKinds(const DomainUserQuery& query, const ok::Clock& clock, DashboardCounts* counts);

}  // namespace ok::console
