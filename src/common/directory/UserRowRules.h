#pragma once

// The rules that turn one directory user's attribute values into the user
// record the programs report on: trust accounts, "password never expires",
// must-change, the maximum password age of the domain or of the user's
// password settings object, the expiry, and the days since the password was
// set. Pure functions: the clock and the time zone come in as arguments.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace ok {

// 100-nanosecond intervals per day (directory large integers count in them).
inline constexpr qint64 kFileTimeTicksPerDay = 864000000000LL;
// The day count that the directory's "never" (the most negative 64-bit value) gives.
inline constexpr int kNeverExpiresDayCount = 10675199;
// userAccountControl bits.
inline constexpr qint64 kUacTrustAccountBits = 0x3800;  // interdomain, workstation, server trust
inline constexpr qint64 kUacPasswordNeverExpires = 0x10000;

QString NeverExpiredText();  // "Never Expired"
// What a report shows in the mail column of a user who has no mail address.
QString MissingMailText();  // "mail address not specified !"
// What a report shows in place of a date the user does not have because the
// password must be changed at the next logon.
QString MustChangeAtNextLogonText();  // "Must Change at Next Logon"

// A maximum password age (a negative count of 100 ns units) in whole days:
// truncated toward zero, made positive; the "never" value gives -1.
int MaxPasswordAgeDays(qint64 largeInteger);
// The same from the decimal text the directory sends; nullopt when it is not a number.
std::optional<int> MaxPasswordAgeDaysFromText(const QByteArray& decimal);
// A directory large integer sent as decimal text; nullopt when it is not one.
std::optional<qint64> ParseLargeInteger(const QByteArray& decimal);

// A directory file time (UTC, 100 ns units since 1601) as a time of the given
// zone (the system's local time when `zone` is invalid, as a default QTimeZone
// is) with second precision; invalid when it cannot be represented.
// Local times carry the offset the C library gives for that moment, from the
// zone data as RefreshLocalTimeZone last found it (so converting many values
// does not look at the zone file again for each).
QDateTime FileTimeToZoned(qint64 fileTime, const QTimeZone& zone);
// TIME as the same moment in the form FileTimeToZoned gives (fields and
// moment unchanged).
QDateTime InRecordZone(const QDateTime& time, const QTimeZone& zone);
// Has the C library look at the system's zone data again (once per query).
void RefreshLocalTimeZone();

// Local wall-clock time (the fields as shown) in 100 ns units since 1601, as
// if it were UTC; nullopt for an invalid time. Day arithmetic is done on these
// so that it counts calendar days whatever daylight saving does in between.
std::optional<qint64> WallClockTicks(const QDateTime& time);

// How the day count of a set time later in the day than now is rounded up:
// the console compares hour, minute and second, the scheduler hour and minute.
enum class DaysRounding { HourMinuteSecond, HourMinute };

// Compares two times as instants to the whole second: -1, 0 or 1 as A lies
// in an earlier second than B, in the same one, or in a later one. Directory
// times carry no fraction while the clock does, so an expiry in the current
// second is neither passed nor still ahead.
int CompareWholeSeconds(const QDateTime& a, const QDateTime& b);

// Whole days from `set` to `now` counted by calendar day; negative when `set`
// lies in the future.
int DaysSinceSet(const QDateTime& set, const QDateTime& now, DaysRounding rounding);

// What the search returned for one user. Large integers already parsed.
struct UserAttributes {
    QString name;
    QString dn;
    QString mail;
    std::optional<qint64> userAccountControl;
    QList<qint64> pwdLastSet;
    QList<qint64> badPasswordTime;
    QString resultantPso;  // DN of msDS-ResultantPSO, empty when none
};

// The fields both programs' user records carry. Times are in the query's
// zone; an invalid QDateTime means "none".
struct UserRecord {
    QString name;
    QString dn;
    QString mail;
    int daysSinceSet = -1;
    QDateTime passwordLastSet;
    QDateTime passwordExpiry;
    QDateTime badPasswordTime;
    QString passwordLastSetText;
    QString passwordExpiryText;
    QString badPasswordTimeText;
    bool mustChangePassword = false;
};

struct RowContext {
    int domainMaxAgeDays = 0;  // -1 = never
    // The maximum age in days (-1 = never) of a password settings object, by
    // DN; nullopt when it cannot be read (the domain's age applies then).
    std::function<std::optional<int>(const QString& psoDn)> psoMaxAgeDays;
    QDateTime now;
    QTimeZone zone;  // invalid: local time
    DaysRounding rounding = DaysRounding::HourMinuteSecond;
};

// Builds the record of one user; nullopt for a trust account, which is left out.
// userAccountControl is applied before the dates, so the result never depends
// on the order in which the server sent the attributes.
std::optional<UserRecord> BuildUserRecord(const UserAttributes& attributes, const RowContext& context);

}  // namespace ok
