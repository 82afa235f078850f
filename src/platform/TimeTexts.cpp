/*
 * Builds date and time texts from fixed English tables and zero-padded numbers, so no locale
 * setting reaches them. The Format functions take the fields of the value as they are, without
 * converting its time zone. The name lookups answer a number out of range with an empty text.
 */
#include "platform/TimeTexts.h"

#include <array>

namespace ok {
namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Two is the least width, not a limit: 5 gives 05, 123 stays 123.
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString EnglishMonthName(int month)
{
    // An invalid QDate has month 0 and so gets an empty name.
    if (month < 1 || month > 12) return QString();
    return QString::fromLatin1(kMonths[static_cast<size_t>(month - 1)]);
}

QString EnglishMonthShortName(int month) { return EnglishMonthName(month).left(3); }

QString EnglishWeekdayShortName(int dayOfWeek)
{
    if (dayOfWeek < 1 || dayOfWeek > 7) return QString();
    return QString::fromLatin1(kWeekdays[static_cast<size_t>(dayOfWeek - 1)]);
}

QString FormatLogDate(const QDate& date)
{
    return EnglishMonthName(date.month()) + TwoDigits(date.day()) + QString::number(date.year());
}

QString FormatRunTime(const QTime& time) { return TwoDigits(time.hour()) + TwoDigits(time.minute()); }

QString FormatReportStamp(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Hours 0 and 12 both leave 0 and are shown as 12: 00:05 is 12:05 AM, 12:05 is 12:05 PM, 13:05
    // is 01:05 PM.
    int hour12 = t.hour() % 12;
    if (hour12 == 0) hour12 = 12;
    return TwoDigits(d.day()) + QLatin1Char('-') + EnglishMonthShortName(d.month()) + QLatin1Char('-') +
           QString::number(d.year()) + QLatin1Char(',') + TwoDigits(hour12) + QLatin1Char(':') + TwoDigits(t.minute()) +
           (t.hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM"));
}

QString FormatDirectoryTime(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    int year = 0;
    int month = 0;
    int day = 0;
    d.getDate(&year, &month, &day);
    // Other years do not fit the four places, and an invalid time has fields of -1, which the
    // digit arithmetic below cannot write.
    if (year >= 0 && year <= 9999 && t.isValid()) {
        // The usual case, written in place: one text per value, a directory
        // query makes three for every user.
        char16_t text[19];
        const auto put = [&text](int at, int value, int digits) {
            // Fills from the right: put(6, 2026, 4) writes 6, 2, 0, 2 at places 9 down to 6.
            for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = static_cast<char16_t>(u'0' + value % 10);
        };
        put(0, month, 2);
        text[2] = u'/';
        put(3, day, 2);
        text[5] = u'/';
        put(6, year, 4);
        text[10] = u' ';
        put(11, t.hour(), 2);
        text[13] = u':';
        put(14, t.minute(), 2);
        text[16] = u':';
        put(17, t.second(), 2);
        // Ten characters of date, a space and eight of time; the length is given, so no terminator
        // is needed.
        return QString(reinterpret_cast<const QChar*>(text), 19);
    }
    return TwoDigits(d.month()) + QLatin1Char('/') + TwoDigits(d.day()) + QLatin1Char('/') +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + QLatin1Char(' ') + TwoDigits(t.hour()) +
           QLatin1Char(':') + TwoDigits(t.minute()) + QLatin1Char(':') + TwoDigits(t.second());
}

}  // namespace ok
