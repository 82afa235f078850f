#include "common/directory/UserRowRules.h"

#include "platform/TimeTexts.h"

#include <cmath>
#include <limits>

namespace ok {

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr qint64 kFileTimeUnixEpoch = 116444736000000000LL;
constexpr qint64 kTicksPerSecond = 10000000LL;
// The day as single precision holds it: 864000000000 rounded to a float.
constexpr double kTicksPerDayAsFloat = 864000016384.0;

bool AllLowBitsSet(qint64 value)
{
    return (static_cast<quint64>(value) & 0xFFFFFFFFULL) == 0xFFFFFFFFULL;
}

// Whether a's time of day is later than b's by the fields the rounding looks at.
bool TimeOfDayLater(const QTime& a, const QTime& b, DaysRounding rounding)
{
    if (a.hour() != b.hour())
        return a.hour() > b.hour();
    if (a.minute() != b.minute())
        return a.minute() > b.minute();
    return rounding == DaysRounding::HourMinuteSecond && a.second() > b.second();
}

}  // namespace

QString NeverExpiredText()
{
    return QStringLiteral("Never Expired");
}

int MaxPasswordAgeDays(qint64 largeInteger)
{
    int days = static_cast<int>(largeInteger / kFileTimeTicksPerDay);
    if (days < 0)
        days = -days;
    return days == kNeverExpiresDayCount ? -1 : days;
}

std::optional<qint64> ParseLargeInteger(const QByteArray& decimal)
{
    bool ok = false;
    const qint64 value = decimal.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int> MaxPasswordAgeDaysFromText(const QByteArray& decimal)
{
    const std::optional<qint64> value = ParseLargeInteger(decimal);
    if (!value)
        return std::nullopt;
    return MaxPasswordAgeDays(*value);
}

QDateTime FileTimeToZoned(qint64 fileTime, const QTimeZone& zone)
{
    if (fileTime < 0)
        return {};
    // Floor to whole seconds: the records keep second precision.
    const qint64 seconds = (fileTime - kFileTimeUnixEpoch) / kTicksPerSecond
                           - ((fileTime - kFileTimeUnixEpoch) % kTicksPerSecond < 0 ? 1 : 0);
    QDateTime time = zone.isValid() ? QDateTime::fromSecsSinceEpoch(seconds, zone)
                                     : QDateTime::fromSecsSinceEpoch(seconds);
    if (!time.isValid() || time.date().year() > 9999)
        return {};
    return time;
}

std::optional<qint64> WallClockTicks(const QDateTime& time)
{
    if (!time.isValid())
        return std::nullopt;
    static const qint64 kJulianDay1601 = QDate(1601, 1, 1).toJulianDay();
    const qint64 days = time.date().toJulianDay() - kJulianDay1601;
    if (days < 0)
        return std::nullopt;
    const qint64 seconds = time.time().msecsSinceStartOfDay() / 1000;
    return days * kFileTimeTicksPerDay + seconds * kTicksPerSecond;
}

int DaysSinceSet(const QDateTime& set, const QDateTime& now, DaysRounding rounding)
{
    float days = 0.0f;
    const std::optional<qint64> setTicks = WallClockTicks(set);
    const std::optional<qint64> nowTicks = WallClockTicks(now);
    if (setTicks && nowTicks) {
        const quint64 difference = *nowTicks >= *setTicks ? static_cast<quint64>(*nowTicks - *setTicks)
                                                          : static_cast<quint64>(*setTicks - *nowTicks);
        days = static_cast<float>(static_cast<double>(difference) / kTicksPerDayAsFloat);
        if (TimeOfDayLater(set.time(), now.time(), rounding))
            days = std::ceil(days);
    }
    if (set > now)
        days = -days;
    return static_cast<int>(days);
}

std::optional<UserRecord> BuildUserRecord(const UserAttributes& attributes, const RowContext& context)
{
    const qint64 uac = attributes.userAccountControl.value_or(0);
    if (uac & kUacTrustAccountBits)
        return std::nullopt;

    UserRecord record;
    record.name = attributes.name;
    record.dn = attributes.dn;
    record.mail = attributes.mail;
    if (uac & kUacPasswordNeverExpires)
        record.passwordExpiryText = NeverExpiredText();

    for (const qint64 value : attributes.badPasswordTime) {
        if (value == 0 || AllLowBitsSet(value))
            continue;
        const QDateTime time = FileTimeToZoned(value, context.zone);
        if (!time.isValid())
            continue;
        record.badPasswordTime = time;
        record.badPasswordTimeText = FormatDirectoryTime(time);
    }

    for (const qint64 value : attributes.pwdLastSet) {
        if (value == 0) {
            record.mustChangePassword = true;
            continue;
        }
        if (AllLowBitsSet(value))
            continue;
        const QDateTime set = FileTimeToZoned(value, context.zone);
        if (!set.isValid())
            continue;

        // The user's password settings object wins over the domain; when its
        // age cannot be read the domain's age still gives the user dates.
        int maxAgeDays = context.domainMaxAgeDays;
        if (!attributes.resultantPso.isEmpty() && context.psoMaxAgeDays) {
            if (const std::optional<int> psoAge = context.psoMaxAgeDays(attributes.resultantPso))
                maxAgeDays = *psoAge;
        }

        record.passwordLastSet = set;
        record.passwordLastSetText = FormatDirectoryTime(set);
        if (record.passwordExpiryText != NeverExpiredText()) {
            if (maxAgeDays == -1) {
                record.passwordExpiryText = NeverExpiredText();
            } else {
                record.passwordExpiry = set.addSecs(static_cast<qint64>(maxAgeDays) * 86400);
                record.passwordExpiryText = FormatDirectoryTime(record.passwordExpiry);
            }
        }
        record.daysSinceSet = DaysSinceSet(set, context.now, context.rounding);
    }
    return record;
}

}  // namespace ok
