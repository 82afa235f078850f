/*
 * Runs the scheduler's user queries and compares dates with a window of days around now. Both
 * queries go through QueryUsersInto, which gets AppendUser to turn its records into rows of the
 * caller's result; an OU list or nullopt sets the scope. The two window tests share WallClockPair
 * and WindowTicks and differ only in which side of now the boundary lies.
 */
#include "Tollwick/directory/TollwickDirectory.h"

#include "common/directory/UserQuery.h"

#include <algorithm>

namespace ok::tollwick {

namespace {

// Takes over the strings of r by move, so the record must not be read afterwards. Rows are added
// to those already in the result.
void AppendUser(stDomainUsersResult* result, UserRecord&& r)
{
    CSelDomainUsersInfo info;
    info.m_strName = std::move(r.name);
    info.m_strDN = std::move(r.dn);
    info.m_nDaysSinceSet = r.daysSinceSet;
    info.m_tPasswordLastSet = r.passwordLastSet;
    info.m_tPasswordExpiry = r.passwordExpiry;
    info.m_tBadPasswordTime = r.badPasswordTime;
    info.m_strPasswordLastSet = std::move(r.passwordLastSetText);
    info.m_strPasswordExpiry = std::move(r.passwordExpiryText);
    info.m_strBadPasswordTime = std::move(r.badPasswordTimeText);
    info.m_strMail = std::move(r.mail);
    info.m_bMustChangePassword = r.mustChangePassword;
    result->m_lstUsers.append(std::move(info));
}

// A window of more days than this covers every date a directory holds; a
// larger count (a typed "Custom 99999999") is taken as this many, so the
// window's 100 ns count cannot overflow.
constexpr qint64 kMaxWindowDays = 3650000;

qint64 WindowTicks(int days)
{
    // The clamp works in qint64, so the product is 64-bit too: 3650000 days give about 3.2e18
    // ticks, below the limit of about 9.2e18.
    return std::clamp<qint64>(days, -kMaxWindowDays, kMaxWindowDays) * kFileTimeTicksPerDay;
}

// Compares two 100 ns counts the way CompareFileTime does.
int Compare(qint64 a, qint64 b) { return a > b ? 1 : (a < b ? -1 : 0); }

// Now and the date as local wall-clock counts; false when either is invalid.
bool WallClockPair(const QDateTime& date, const ok::Clock* clock, qint64* now, qint64* then)
{
    const ok::SystemClock systemClock;
    const std::optional<qint64> nowTicks = WallClockTicks((clock ? clock : &systemClock)->Now());
    const std::optional<qint64> dateTicks = WallClockTicks(date);
    // Both outputs stay untouched unless both times are valid.
    if (!nowTicks || !dateTicks) return false;
    *now = *nowTicks;
    *then = *dateTicks;
    return true;
}

}  // namespace

bool CheckDomainCredentials(const QString& /*domain*/, const QString& user, const QString& password,
                            const QString& server)
{
    return TestDomainAccount(server, user, password) == kLdapSuccess;
}

bool QueryUsersOfOUs(stDomainUsersResult* result, const QStringList* ouDns, const QString& server, const QString& user,
                     const QString& password, const ok::Clock* clock)
{
    // A null ouDns becomes an empty list, not nullopt, which would ask for the whole domain.
    return QueryUsersInto(
        result, ouDns ? *ouDns : QStringList(), server, user, password, DaysRounding::HourMinute, clock, AppendUser,
        {true, result ? &result->m_bConnectionFailed : nullptr, result ? &result->m_arrGoneOUDNs : nullptr});
}

bool QueryUsersOfDomain(stDomainUsersResult* result, const QString& server, const QString& user,
                        const QString& password, const ok::Clock* clock)
{
    return QueryUsersInto(result, std::nullopt, server, user, password, DaysRounding::HourMinute, clock, AppendUser,
                          {false, result ? &result->m_bConnectionFailed : nullptr});
}

// Gives 1 when the date is later than now minus the days, -1 when earlier. With 7 days and now 10
// March 12:00, 5 March gives 1 and 1 March gives -1. An invalid date gives 0, the same as an exact
// hit.
int IsAfterDaysAgo(int days, const QDateTime& date, const ok::Clock* clock)
{
    qint64 now = 0;
    qint64 then = 0;
    if (!WallClockPair(date, clock, &now, &then)) return 0;
    return Compare(then, now - WindowTicks(days));
}

int IsBeforeDaysAhead(int days, const QDateTime& date, const ok::Clock* clock)
{
    qint64 now = 0;
    qint64 then = 0;
    if (!WallClockPair(date, clock, &now, &then)) return 0;
    // The operands are swapped against IsAfterDaysAgo, so 1 again means inside the boundary: with
    // 7 days, a date 3 days ahead gives 1, one 9 days ahead -1. Dates already past also give 1
    // when days is not negative.
    return Compare(now + WindowTicks(days), then);
}

}  // namespace ok::tollwick
