#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace ok {

enum class ScheduleType { Daily = 1, Weekly = 2, Monthly = 3 };

// One schedule entry line: type;days;HH:MM;D/M/YYYY;months.
//   Daily:   Daily;-;09:30;5/3/2014;-
//   Weekly:  Weekly;Mon,Fri;07:00;1/4/2014;-
//   Monthly: Monthly;1,15;18:00;1/4/2014;every   or   ...;Jan,June
struct EntryLine {
    QString m_strType;
    QString m_strDays;
    QString m_strTime;
    QString m_strStartDate;
    QString m_strMonths;

    // Cuts LINE at ";" (a ";" appended first); missing fields are empty.
    static EntryLine Parse(const QString& line);
    QString ToString() const;

    // Builds an entry from the time dialogs' values. HOUR and MINUTE are
    // written with two digits, the date as day/month/year without leading
    // zeros. Daily takes "-" for days and months, Weekly "-" for months;
    // Monthly with empty MONTHS takes "every".
    static EntryLine Make(ScheduleType type, int hour, int minute, const QDate& start, const QString& days = QString(),
                          const QString& months = QString());

    // Exact, case-sensitive type word; none for any other text.
    std::optional<ScheduleType> Type() const;
    int Hour() const;        // number of the time's first two characters
    int Minute() const;      // number of the time's last two characters
    int StartDay() const;    // number before the first "/"
    int StartMonth() const;  // number between the first and second "/"
    int StartYear() const;   // number of the last four characters after the first "/"

    // The scheduler's derived lists. Week days 1 Sunday .. 7 Saturday (names
    // compared ignoring case, unknown ones dropped); month days as numbers;
    // months 1..12 (names compared ignoring case; "June" is the only
    // four-letter name). "every" and "-" give no month list.
    QList<int> WeekDays() const;
    QList<int> MonthDays() const;
    QList<int> Months() const;
    bool EveryMonth() const { return m_strMonths == QLatin1String("every"); }

    // The date tests of a due entry on TODAY: a type word, not before the
    // start date, and for Weekly the week day, for Monthly the month (or
    // "every") and the day of the month.
    bool MatchesDate(const QDate& today) const;

    bool operator==(const EntryLine&) const = default;
};

// The day and month lists the time dialogs produce. Week days are given
// Monday first (index 0 Monday .. 6 Sunday) and written "Mon".."Sun" in that
// order; days of month 1..31 (index 0 = day 1); months Jan..Dec (index 0 =
// January), "every" when all twelve are chosen. Lists never end with ",".
QString WeekDayList(const std::array<bool, 7>& mondayFirst);
QString MonthDayList(const std::array<bool, 31>& days);
QString MonthList(const std::array<bool, 12>& months);
// The month names as the entries spell them: "Jan" .. "Dec", with "June".
QString EntryMonthName(int month);
// The inverse of the lists, for presetting the dialogs from an entry: which
// boxes to tick (week days and days of month compared exactly, months
// ignoring case).
std::array<bool, 7> WeekDaysFromList(const QString& days);
std::array<bool, 31> MonthDaysFromList(const QString& days);
std::array<bool, 12> MonthsFromList(const QString& months);
// "%d/%d/%d" of day, month, year.
QString FormatStartDate(const QDate& date);
// A stored start date (d/m/yyyy) as a date; invalid when it does not parse.
QDate ParseStartDate(const QString& text);

// The sentences that show an entry.
enum class SentenceFamily {
    // Rows made by the entries page's buttons: "At 07:00 Hrs every Mon,Fri of
    // every week, starting 1/4/2014".
    EntriesPageNew,
    // Rows the entries page rebuilds from stored entries: "At 07:00 hrs every
    // Mon,Fri of every Week, starting 1/4/2014".
    EntriesPageRestored,
    // The scheduled-reports page (two blanks before "hrs" in the weekly form):
    // "At 07:00  hrs every Mon,Fri of every Week, starting 1/4/2014".
    ScheduledReportsPage,
};

// The sentence of ENTRY in FAMILY; empty for an unknown type word.
QString EntrySentence(const EntryLine& entry, SentenceFamily family);
// The scheduled-reports page's sentence of one stored entry line.
QString DescribeScheduleEntry(const QString& entryLine);

// The entries page's way back from a row (its type text and its sentence of
// either entries-page family) to the entry line; the same fields serve to
// preset the time dialogs (hour = first two characters of the time, minute =
// last two). Unknown types give days and months "-" as Daily does.
EntryLine EntryLineFromSentence(const QString& type, const QString& sentence);

}  // namespace ok
