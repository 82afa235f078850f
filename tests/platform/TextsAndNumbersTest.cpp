/*
 * Runs tables and fixed samples through three groups of free functions: lenient reading of decimal
 * text, English date and time texts, and escaping of control characters. The tests share no
 * objects. The process locale is the one global state they touch: the date test changes it and
 * sets it to "C" at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cstdlib>

#include "platform/DecimalText.h"
#include "platform/PrintableText.h"
#include "platform/TimeTexts.h"

namespace ok {
namespace {

// Leading blanks and one sign are accepted, then digits up to the first other character, so
// "12abc" gives 12. Without a digit right after the sign the result is 0, as for " - 5". Values
// outside int stop at INT_MAX or INT_MIN instead of wrapping.
TEST(DecimalText, ReadsLikeTheLenientWideIntegerReader)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  7", 7},
        {"\t-15", -15},
        {"+3", 3},
        {"08", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" - 5", 0},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadDecimalInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(TimeTexts, EnglishWhateverTheLocale)
{
    setenv("LANG", "de_DE.UTF-8", 1);
    std::setlocale(LC_ALL, "");
    const QDateTime morning(QDate(2026, 6, 5), QTime(9, 5, 7));
    const QDateTime evening(QDate(2026, 12, 17), QTime(23, 59, 0));
    // Midnight and noon are the edges of the 12-hour clock: 00:30 must become 12:30 AM, and 12:00
    // must become PM.
    const QDateTime midnight(QDate(2026, 1, 1), QTime(0, 30, 0));
    const QDateTime noon(QDate(2026, 1, 1), QTime(12, 0, 0));
    EXPECT_EQ(FormatLogDate(morning.date()), QStringLiteral("June052026"));
    EXPECT_EQ(FormatLogDate(evening.date()), QStringLiteral("December172026"));
    EXPECT_EQ(FormatRunTime(morning.time()), QStringLiteral("0905"));
    EXPECT_EQ(FormatReportStamp(morning), QStringLiteral("05-Jun-2026,09:05 AM"));
    EXPECT_EQ(FormatReportStamp(evening), QStringLiteral("17-Dec-2026,11:59 PM"));
    EXPECT_EQ(FormatReportStamp(midnight), QStringLiteral("01-Jan-2026,12:30 AM"));
    EXPECT_EQ(FormatReportStamp(noon), QStringLiteral("01-Jan-2026,12:00 PM"));
    EXPECT_EQ(FormatDirectoryTime(morning), QStringLiteral("06/05/2026 09:05:07"));
    EXPECT_EQ(EnglishWeekdayShortName(7), QStringLiteral("Sun"));
    EXPECT_EQ(EnglishMonthName(13), QString());
    std::setlocale(LC_ALL, "C");
}

}  // namespace
// Doubling backslashes keeps the output unambiguous: a typed \x0a comes out as \\x0a, a real line
// feed as \x0a.
TEST(PrintableText, ControlCharactersAreEscapedAndBackslashesDoubled)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain Jürgen"), QStringLiteral("plain Jürgen")},
        {QStringLiteral("x\n@\n/etc/passwd"), QStringLiteral("x\\x0a@\\x0a/etc/passwd")},
        {QStringLiteral("cr\rtab\tesc\x1b del\x7f"), QStringLiteral("cr\\x0dtab\\x09esc\\x1b del\\x7f")},
        {QString(QChar(0x85)) + QChar(0x2028), QStringLiteral("\\x85\\u2028")},
        {QStringLiteral("a\\x0a"), QStringLiteral("a\\\\x0a")},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControlCharacters(c.in), c.out) << c.in.toStdString();
}

}  // namespace ok
