/*
 * Converts schedule entries between the stored line of five fields joined by ";", arrays of ticks
 * and readable sentences, and decides whether an entry applies to a date. An EntryLine keeps its
 * fields as text and works out numbers and lists on each call, so an odd field passes through
 * Parse and ToString unchanged. The list builders and their FromList counterparts must use the
 * same names. EntryLineFromSentence cuts sentences at fixed character positions, so the wording in
 * EntrySentence cannot change alone.
 */
#include "common/settingsfiles/ScheduleEntry.h"

#include "platform/DecimalText.h"
#include "platform/TimeTexts.h"

#include <algorithm>
#include <tuple>

namespace ok {

namespace {

const QString kDash = QStringLiteral("-");
const QString kEvery = QStringLiteral("every");

// The scheduler's week-day names, 1 Sunday .. 7 Saturday.
const QString& SundayFirstName(int day)
{
    static const QString kNames[7] = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                                      QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                                      QStringLiteral("Sat")};
    // DAY must be 1..7; the index is not checked.
    return kNames[day - 1];
}

// The text before the next blank (the whole text when there is none).
QString UpToBlank(const QString& text)
{
    const qsizetype blank = text.indexOf(QChar(u' '));
    return blank < 0 ? text : text.left(blank);
}

// Splits TEXT at "," taking the pieces from its right end, as the scheduler does.
QStringList PiecesFromRight(const QString& text)
{
    QStringList pieces = text.split(QChar(u','));
    std::reverse(pieces.begin(), pieces.end());
    return pieces;
}

}  // namespace

// Missing fields come back empty from value(), and anything after the fifth is dropped.
// "Weekly;Mon,Fri;08:30;5/3/2024;-" gives the days "Mon,Fri" and the months "-".
EntryLine EntryLine::Parse(const QString& line)
{
    const QStringList fields = (line + QChar(u';')).split(QChar(u';'));
    EntryLine entry;
    entry.m_strType = fields.value(0);
    entry.m_strDays = fields.value(1);
    entry.m_strTime = fields.value(2);
    entry.m_strStartDate = fields.value(3);
    entry.m_strMonths = fields.value(4);
    return entry;
}

QString EntryLine::ToString() const
{
    return QStringList{m_strType, m_strDays, m_strTime, m_strStartDate, m_strMonths}.join(QChar(u';'));
}

// A field that the type does not use holds "-": DAYS is ignored for Daily, MONTHS for Daily and
// Weekly. Empty MONTHS are stored as "every" for Monthly, but empty DAYS stay empty and then match
// no week day.
EntryLine EntryLine::Make(ScheduleType type, int hour, int minute, const QDate& start, const QString& days,
                          const QString& months)
{
    EntryLine entry;
    // The padding matters: 8 and 5 give "08:05", and Hour() and Minute() take the first and the
    // last two characters.
    entry.m_strTime = QStringLiteral("%1:%2").arg(hour, 2, 10, QChar(u'0')).arg(minute, 2, 10, QChar(u'0'));
    entry.m_strStartDate = FormatStartDate(start);
    entry.m_strDays = kDash;
    entry.m_strMonths = kDash;
    switch (type) {
        case ScheduleType::Daily: entry.m_strType = QStringLiteral("Daily"); break;
        case ScheduleType::Weekly:
            entry.m_strType = QStringLiteral("Weekly");
            entry.m_strDays = days;
            break;
        case ScheduleType::Monthly:
            entry.m_strType = QStringLiteral("Monthly");
            entry.m_strDays = days;
            entry.m_strMonths = months.isEmpty() ? kEvery : months;
            break;
    }
    return entry;
}

std::optional<ScheduleType> EntryLine::Type() const
{
    if (m_strType == QLatin1String("Daily")) return ScheduleType::Daily;
    if (m_strType == QLatin1String("Weekly")) return ScheduleType::Weekly;
    if (m_strType == QLatin1String("Monthly")) return ScheduleType::Monthly;
    return std::nullopt;
}

int EntryLine::Hour() const { return ReadDecimalInt(m_strTime.left(2)); }
int EntryLine::Minute() const { return ReadDecimalInt(m_strTime.right(2)); }

int EntryLine::StartDay() const { return ReadDecimalInt(m_strStartDate.section(QChar(u'/'), 0, 0)); }

int EntryLine::StartMonth() const { return ReadDecimalInt(m_strStartDate.section(QChar(u'/'), 1, 1)); }

// Takes the last four characters after the first slash: "5/3/2024" leaves "3/2024", then "2024".
int EntryLine::StartYear() const
{
    const qsizetype slash = m_strStartDate.indexOf(QChar(u'/'));
    return ReadDecimalInt(m_strStartDate.mid(slash + 1).right(4));
}

// Pieces that are no day name are skipped, "-" included, and blanks are not trimmed. "Mon,Fri"
// gives 6, 2, since Sunday is 1 and the pieces come from the right.
QList<int> EntryLine::WeekDays() const
{
    QList<int> days;
    for (const QString& piece : PiecesFromRight(m_strDays)) {
        for (int day = 1; day <= 7; ++day) {
            if (piece.compare(SundayFirstName(day), Qt::CaseInsensitive) == 0) {
                days.append(day);
                break;
            }
        }
    }
    return days;
}

// Unlike in WeekDays(), each piece yields a number and none is skipped; "1,15" gives 15, 1.
QList<int> EntryLine::MonthDays() const
{
    QList<int> days;
    for (const QString& piece : PiecesFromRight(m_strDays)) days.append(ReadDecimalInt(piece));
    return days;
}

// An empty list can mean every month or no recognised name, so MatchesDate() asks EveryMonth() as
// well.
QList<int> EntryLine::Months() const
{
    QList<int> months;
    if (m_strMonths.isEmpty() || m_strMonths == kDash || m_strMonths == kEvery) return months;
    for (const QString& piece : m_strMonths.split(QChar(u','))) {
        for (int month = 1; month <= 12; ++month) {
            if (piece.compare(EntryMonthName(month), Qt::CaseInsensitive) == 0) {
                months.append(month);
                break;
            }
        }
    }
    return months;
}

bool EntryLine::MatchesDate(const QDate& today) const
{
    const auto type = Type();
    if (!type) return false;
    // Compares plain numbers, not a QDate, so a start date that is not in the calendar still sets
    // a bound: 31/2/2024 rejects 29 February and accepts 1 March. The start day itself counts.
    if (std::tuple(today.year(), today.month(), today.day()) < std::tuple(StartYear(), StartMonth(), StartDay()))
        return false;
    switch (*type) {
        case ScheduleType::Daily: return true;
        // Qt counts Monday 1 to Sunday 7, the list Sunday 1 to Saturday 7: for Sunday 7 % 7 + 1 is
        // 1, for Monday 1 % 7 + 1 is 2.
        case ScheduleType::Weekly: return WeekDays().contains(today.dayOfWeek() % 7 + 1);
        case ScheduleType::Monthly:
            // Month and day must both fit; day 31 finds no match in a shorter month and is not
            // moved to its last day.
            return (EveryMonth() || Months().contains(today.month())) && MonthDays().contains(today.day());
    }
    return false;
}

// Index 0 is Monday. Nothing ticked gives an empty text.
QString WeekDayList(const std::array<bool, 7>& mondayFirst)
{
    QStringList names;
    for (int i = 0; i < 7; ++i)
        if (mondayFirst[i]) names << EnglishWeekdayShortName(i + 1);
    return names.join(QChar(u','));
}

QString MonthDayList(const std::array<bool, 31>& days)
{
    QStringList numbers;
    for (int i = 0; i < 31; ++i)
        if (days[i]) numbers << QString::number(i + 1);
    return numbers.join(QChar(u','));
}

QString MonthList(const std::array<bool, 12>& months)
{
    QStringList names;
    for (int i = 0; i < 12; ++i)
        if (months[i]) names << EntryMonthName(i + 1);
    // All twelve months collapse to the one word "every". None ticked gives an empty text, which
    // Make() also stores as "every".
    return names.size() == 12 ? kEvery : names.join(QChar(u','));
}

// June is written with four letters in entries. Writing and reading lists both go through this
// function, so they agree, and "Jun" is not recognised.
QString EntryMonthName(int month) { return month == 6 ? QStringLiteral("June") : EnglishMonthShortName(month); }

std::array<bool, 7> WeekDaysFromList(const QString& days)
{
    std::array<bool, 7> ticked{};
    const QStringList tokens = days.split(QChar(u','));
    for (int i = 0; i < 7; ++i) ticked[i] = tokens.contains(EnglishWeekdayShortName(i + 1));
    return ticked;
}

// The numbers are compared as text, so "5" ticks day 5 and "05" ticks nothing.
std::array<bool, 31> MonthDaysFromList(const QString& days)
{
    std::array<bool, 31> ticked{};
    const QStringList tokens = days.split(QChar(u','));
    for (int i = 0; i < 31; ++i) ticked[i] = tokens.contains(QString::number(i + 1));
    return ticked;
}

std::array<bool, 12> MonthsFromList(const QString& months)
{
    std::array<bool, 12> ticked{};
    // "every" is no month name and would tick nothing below, as "-" and an empty text do.
    if (months == kEvery) {
        ticked.fill(true);
        return ticked;
    }
    const QStringList tokens = months.split(QChar(u','));
    for (int i = 0; i < 12; ++i) ticked[i] = tokens.contains(EntryMonthName(i + 1), Qt::CaseInsensitive);
    return ticked;
}

QString FormatStartDate(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

// The year is the last four characters of the text. A day or month outside the calendar gives an
// invalid QDate, which callers must expect.
QDate ParseStartDate(const QString& text)
{
    const int day = ReadDecimalInt(text.section(QChar(u'/'), 0, 0));
    const int month = ReadDecimalInt(text.section(QChar(u'/'), 1, 1));
    const int year = ReadDecimalInt(text.right(4));
    return QDate(year, month, day);
}

// An unknown type gives an empty text. The families differ only in capitals, blanks, the place of
// the comma and how an empty month field reads.
QString EntrySentence(const EntryLine& entry, SentenceFamily family)
{
    const auto type = entry.Type();
    if (!type) return QString();
    const bool fresh = family == SentenceFamily::EntriesPageNew;
    const QString at = QStringLiteral("At ") + entry.m_strTime;
    const QString hrs = fresh ? QStringLiteral(" Hrs") : QStringLiteral(" hrs");
    const QString starting = QStringLiteral(", starting ") + entry.m_strStartDate;
    switch (*type) {
        case ScheduleType::Daily:
            if (fresh) return at + QStringLiteral(" Hrs every day ,starting ") + entry.m_strStartDate;
            return at + QStringLiteral(" hrs every Day") + starting;
        case ScheduleType::Weekly: {
            // hrs already begins with a blank, so this family gets two after the time: "At 08:30",
            // two blanks, then "hrs every Mon,Fri of every Week".
            const QString gap = family == SentenceFamily::ScheduledReportsPage ? QStringLiteral(" ") : QString();
            const QString week = fresh ? QStringLiteral(" of every week") : QStringLiteral(" of every Week");
            return at + gap + hrs + QStringLiteral(" every ") + entry.m_strDays + week + starting;
        }
        case ScheduleType::Monthly: {
            QString months;
            // Only the EntriesPageNew wording spells out an empty month field; otherwise it stays
            // empty in the sentence.
            if (fresh && (entry.m_strMonths.isEmpty() || entry.m_strMonths == kEvery))
                months = QStringLiteral("every month");
            else if (!fresh && entry.m_strMonths == kEvery)
                months = QStringLiteral("every Month");
            else
                months = entry.m_strMonths;
            return at + hrs + QStringLiteral(" on day ") + entry.m_strDays + QStringLiteral(" of ") + months + starting;
        }
    }
    return QString();
}

QString DescribeScheduleEntry(const QString& entryLine)
{
    return EntrySentence(EntryLine::Parse(entryLine), SentenceFamily::ScheduledReportsPage);
}

// Finds the parts by position and never compares the words, so "Hrs" and "hrs" both fit, but the
// time must have five characters and, for Weekly and Monthly, exactly one blank after it. "At
// 08:30 Hrs on day 1,15 of Jan,June, starting 5/3/2024" gives the days "1,15" and the months
// "Jan,June".
EntryLine EntryLineFromSentence(const QString& type, const QString& sentence)
{
    EntryLine entry;
    entry.m_strType = type;
    entry.m_strDays = kDash;
    entry.m_strMonths = kDash;
    QString rest = sentence.mid(3);  // "At "
    entry.m_strTime = rest.left(5);
    // The date is whatever follows the last blank, so it does not depend on the wording before it.
    const qsizetype lastBlank = rest.lastIndexOf(QChar(u' '));
    entry.m_strStartDate = rest.mid(lastBlank + 1);
    if (lastBlank >= 0) rest.truncate(lastBlank);
    if (type == QLatin1String("Weekly")) {
        entry.m_strDays = UpToBlank(rest.mid(16));  // time, blank, "Hrs every "
    } else if (type == QLatin1String("Monthly")) {
        rest = rest.mid(17);  // time, blank, "Hrs on day "
        entry.m_strDays = UpToBlank(rest);
        // Cut at the next blank, "every month, starting" gives the stored word "every", while
        // "Jan,June, starting" gives "Jan,June," with the sentence's own comma, which the next
        // step removes.
        QString months = UpToBlank(rest.mid(entry.m_strDays.size() + 4));  // " of "
        if (months.endsWith(QChar(u','))) months.chop(1);
        entry.m_strMonths = months;
    }
    return entry;
}

}  // namespace ok
