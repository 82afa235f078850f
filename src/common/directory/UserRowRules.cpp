/*
 * Turns the raw attributes of one directory entry into a user's record and holds the time
 * arithmetic behind it. BuildUserRecord filters the account, converts its 64-bit times through
 * FileTimeToZoned, then derives expiry and age. Maximum ages reach it as whole days from
 * MaxPasswordAgeDaysFromText, -1 meaning never. Nothing is kept between rows but the process's
 * zone data, so RefreshLocalTimeZone and InRecordZone (for the current time) come before the first
 * row.
 */
#include "common/directory/UserRowRules.h"

#include "platform/LocalTime.h"
#include "platform/TimeTexts.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace ok {

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr qint64 kFileTimeUnixEpoch = 116444736000000000LL;
constexpr qint64 kTicksPerSecond = 10000000LL;
// The day as single precision holds it: 864000000000 rounded to a float.
constexpr double kTicksPerDayAsFloat = 864000016384.0;

// Tests the low half alone, so it matches 0x7FFFFFFFFFFFFFFF and -1 alike; callers treat both as
// no time.
bool AllLowBitsSet(qint64 value) { return (static_cast<quint64>(value) & 0xFFFFFFFFULL) == 0xFFFFFFFFULL; }

// Whether a's time of day is later than b's by the fields the rounding looks at.
bool TimeOfDayLater(const QTime& a, const QTime& b, DaysRounding rounding)
{
    if (a.hour() != b.hour()) return a.hour() > b.hour();
    if (a.minute() != b.minute()) return a.minute() > b.minute();
    return rounding == DaysRounding::HourMinuteSecond && a.second() > b.second();
}

QDateTime FromSecsInZone(qint64 seconds, const QTimeZone& zone)
{
    return zone.isValid() ? QDateTime::fromSecsSinceEpoch(seconds, zone) : LocalFromMSecs(seconds * 1000);
}

}  // namespace

void RefreshLocalTimeZone() { tzset(); }

// Changes the clock fields, not the instant. DaysSinceSet reads those fields, so both of its times
// must be in one zone.
QDateTime InRecordZone(const QDateTime& time, const QTimeZone& zone)
{
    if (!time.isValid()) return time;
    return zone.isValid() ? time.toTimeZone(zone) : LocalFromMSecs(time.toMSecsSinceEpoch());
}

// Also a marker: BuildUserRecord compares the expiry text with it to decide whether a date is
// still to be worked out.
QString NeverExpiredText() { return QStringLiteral("Never Expired"); }

QString MissingMailText() { return QStringLiteral("mail address not specified !"); }

QString MustChangeAtNextLogonText() { return QStringLiteral("Must Change at Next Logon"); }

int MaxPasswordAgeDays(qint64 largeInteger)
{
    // Division drops part days and the sign goes next: -36288000000000 gives 42, and less than a
    // day gives 0.
    int days = static_cast<int>(largeInteger / kFileTimeTicksPerDay);
    if (days < 0) days = -days;
    return days == kNeverExpiresDayCount ? -1 : days;
}

std::optional<qint64> ParseLargeInteger(const QByteArray& decimal)
{
    // The form the directory sends, an optional '-' and up to 18 digits, is
    // read here; anything else as Qt reads numbers.
    const qsizetype size = decimal.size();
    const qsizetype first = size > 0 && decimal[0] == '-' ? 1 : 0;
    // Eighteen digits cannot overflow qint64. Longer values, a lone '-' and empty input fall
    // through to Qt, which reports overflow and non-numbers as failure.
    if (size > first && size - first <= 18) {
        qint64 value = 0;
        qsizetype i = first;
        for (; i < size && decimal[i] >= '0' && decimal[i] <= '9'; ++i) value = value * 10 + (decimal[i] - '0');
        if (i == size) return first ? -value : value;
    }
    bool ok = false;
    const qint64 value = decimal.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<int> MaxPasswordAgeDaysFromText(const QByteArray& decimal)
{
    const std::optional<qint64> value = ParseLargeInteger(decimal);
    if (!value) return std::nullopt;
    return MaxPasswordAgeDays(*value);
}

QDateTime FileTimeToZoned(qint64 fileTime, const QTimeZone& zone)
{
    // An invalid result means no usable time; callers must test for it.
    if (fileTime < 0) return {};
    // Floor to whole seconds: the records keep second precision.
    const qint64 seconds = (fileTime - kFileTimeUnixEpoch) / kTicksPerSecond -
                           ((fileTime - kFileTimeUnixEpoch) % kTicksPerSecond < 0 ? 1 : 0);
    const QDateTime time = FromSecsInZone(seconds, zone);
    if (!time.isValid() || time.date().year() > 9999) return {};
    return time;
}

// Counts ticks from the date and clock fields, ignoring the UTC offset, so the same clock time on
// two days is whole days apart even across a daylight saving change.
std::optional<qint64> WallClockTicks(const QDateTime& time)
{
    if (!time.isValid()) return std::nullopt;
    static const qint64 kJulianDay1601 = QDate(1601, 1, 1).toJulianDay();
    const qint64 days = time.date().toJulianDay() - kJulianDay1601;
    if (days < 0) return std::nullopt;
    const qint64 seconds = time.time().msecsSinceStartOfDay() / 1000;
    return days * kFileTimeTicksPerDay + seconds * kTicksPerSecond;
}

int CompareWholeSeconds(const QDateTime& a, const QDateTime& b)
{
    // Floor division, so a moment before 1970 falls in its own second too.
    const auto second = [](const QDateTime& t) {
        const qint64 ms = t.toMSecsSinceEpoch();
        // Rounds away from zero for negatives: -1 and -1000 ms are both second -1, -1001 ms is
        // second -2.
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    };
    const qint64 x = second(a);
    const qint64 y = second(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int DaysSinceSet(const QDateTime& set, const QDateTime& now, DaysRounding rounding)
{
    float days = 0.0f;
    const std::optional<qint64> setTicks = WallClockTicks(set);
    const std::optional<qint64> nowTicks = WallClockTicks(now);
    if (setTicks && nowTicks) {
        const quint64 difference = *nowTicks >= *setTicks ? static_cast<quint64>(*nowTicks - *setTicks)
                                                          : static_cast<quint64>(*setTicks - *nowTicks);
        // Narrowing to float matters: one exact day is about 0.99999998 as a double but 1.0 as a
        // float, and the final cast would cut the former to 0.
        days = static_cast<float>(static_cast<double>(difference) / kTicksPerDayAsFloat);
        // Makes the count follow calendar days: set Monday 15:00, now Wednesday 10:00 is about 1.8
        // and becomes 2. If either time has no ticks, the count stays 0.
        if (TimeOfDayLater(set.time(), now.time(), rounding)) days = std::ceil(days);
    }
    if (set > now) days = -days;
    return static_cast<int>(days);
}

std::optional<UserRecord> BuildUserRecord(const UserAttributes& attributes, const RowContext& context)
{
    // A missing value counts as no flags, so the account is still listed.
    const qint64 uac = attributes.userAccountControl.value_or(0);
    if (uac & kUacTrustAccountBits) return std::nullopt;

    UserRecord record;
    record.name = attributes.name;
    record.dn = attributes.dn;
    record.mail = attributes.mail;
    if (uac & kUacPasswordNeverExpires) record.passwordExpiryText = NeverExpiredText();

    // With several values the last usable one wins; with none the fields keep their defaults.
    for (const qint64 value : attributes.badPasswordTime) {
        if (value == 0 || AllLowBitsSet(value)) continue;
        const QDateTime time = FileTimeToZoned(value, context.zone);
        if (!time.isValid()) continue;
        record.badPasswordTime = time;
        record.badPasswordTimeText = FormatDirectoryTime(time);
    }

    for (const qint64 value : attributes.pwdLastSet) {
        if (value == 0) {
            // Zero is a flag, not a date, so it sets no dates or expiry text itself.
            record.mustChangePassword = true;
            continue;
        }
        if (AllLowBitsSet(value)) continue;
        const QDateTime set = FileTimeToZoned(value, context.zone);
        if (!set.isValid()) continue;

        // The user's password settings object wins over the domain; when its
        // age cannot be read the domain's age still gives the user dates.
        int maxAgeDays = context.domainMaxAgeDays;
        if (!attributes.resultantPso.isEmpty() && context.psoMaxAgeDays) {
            // The callback may read the directory. An age of -1 from it is a real answer, never
            // expires, and replaces the domain's age.
            if (const std::optional<int> psoAge = context.psoMaxAgeDays(attributes.resultantPso)) maxAgeDays = *psoAge;
        }

        record.passwordLastSet = set;
        record.passwordLastSetText = FormatDirectoryTime(set);
        // A never-expires account flag outranks any age, so passwordExpiry stays unset.
        if (record.passwordExpiryText != NeverExpiredText()) {
            if (maxAgeDays == -1) {
                record.passwordExpiryText = NeverExpiredText();
            } else {
                // In the records' zone the offset of the later moment applies.
                record.passwordExpiry =
                    FromSecsInZone(set.toSecsSinceEpoch() + static_cast<qint64>(maxAgeDays) * 86400, context.zone);
                record.passwordExpiryText = FormatDirectoryTime(record.passwordExpiry);
            }
        }
        record.daysSinceSet = DaysSinceSet(set, context.now, context.rounding);
    }
    return record;
}

}  // namespace ok
