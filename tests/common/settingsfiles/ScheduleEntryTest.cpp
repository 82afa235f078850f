/*
 * Checks a schedule entry line, whose five fields (type, days, time, start date, months) are
 * parted by semicolons. Parse and Make both yield an EntryLine, from which come the sentences
 * shown to the user, the weekday and month numbers, and the answer whether the entry is due on a
 * date. Sentences are also turned back into entry lines, so their wording is part of the format.
 * The last test covers the lists of days and months that fill such a line.
 */
#include "common/settingsfiles/ScheduleEntry.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

struct SentenceCase {
    QString entry;
    QString fresh;     // entries page, made by the buttons
    QString restored;  // entries page, rebuilt from the file
    QString listed;    // scheduled-reports page
};

TEST(ScheduleEntrySentences, ThreeFamilies)
{
    // The families differ in details compared letter by letter: "Hrs" against "hrs", " ,starting"
    // in the new daily sentence, two blanks after the time in the listed weekly one. The type is
    // case-sensitive, so "daily" gives empty sentences.
    const SentenceCase cases[] = {
        {"Daily;-;09:30;5/3/2014;-", "At 09:30 Hrs every day ,starting 5/3/2014",
         "At 09:30 hrs every Day, starting 5/3/2014", "At 09:30 hrs every Day, starting 5/3/2014"},
        {"Weekly;Mon,Fri;07:00;1/4/2014;-", "At 07:00 Hrs every Mon,Fri of every week, starting 1/4/2014",
         "At 07:00 hrs every Mon,Fri of every Week, starting 1/4/2014",
         "At 07:00  hrs every Mon,Fri of every Week, starting 1/4/2014"},
        {"Monthly;1,15;18:00;1/4/2014;every", "At 18:00 Hrs on day 1,15 of every month, starting 1/4/2014",
         "At 18:00 hrs on day 1,15 of every Month, starting 1/4/2014",
         "At 18:00 hrs on day 1,15 of every Month, starting 1/4/2014"},
        {"Monthly;31;18:00;1/4/2014;Jan,Mar", "At 18:00 Hrs on day 31 of Jan,Mar, starting 1/4/2014",
         "At 18:00 hrs on day 31 of Jan,Mar, starting 1/4/2014",
         "At 18:00 hrs on day 31 of Jan,Mar, starting 1/4/2014"},
        {"daily;-;09:30;5/3/2014;-", "", "", ""},
        {"", "", "", ""},
    };
    for (const SentenceCase& c : cases) {
        const EntryLine entry = EntryLine::Parse(c.entry);
        EXPECT_EQ(EntrySentence(entry, SentenceFamily::EntriesPageNew), c.fresh);
        EXPECT_EQ(EntrySentence(entry, SentenceFamily::EntriesPageRestored), c.restored);
        EXPECT_EQ(DescribeScheduleEntry(c.entry), c.listed);
        // Both entries-page families lead back to the same entry line.
        if (!c.fresh.isEmpty()) {
            // The type is passed beside the sentence. Fields the sentence leaves out must return
            // as well: a daily one names no days or months, yet both come back as "-".
            EXPECT_EQ(EntryLineFromSentence(entry.m_strType, c.fresh).ToString(), c.entry);
            EXPECT_EQ(EntryLineFromSentence(entry.m_strType, c.restored).ToString(), c.entry);
        }
    }
}

TEST(ScheduleEntryLine, ParseMakeAndDerivedValues)
{
    // A line cut short is still parsed, and its missing fields stay empty.
    const EntryLine cut = EntryLine::Parse("Weekly;Mon");
    EXPECT_EQ(cut.m_strDays, QStringLiteral("Mon"));
    EXPECT_TRUE(cut.m_strTime.isEmpty());
    EXPECT_TRUE(cut.m_strMonths.isEmpty());

    // Hour and minute are padded to two digits, day and month are not. Without a month list,
    // Monthly gets "every" and Weekly gets "-".
    const EntryLine monthly = EntryLine::Make(ScheduleType::Monthly, 7, 5, QDate(2026, 12, 17), QStringLiteral("1,15"));
    EXPECT_EQ(monthly.ToString(), QStringLiteral("Monthly;1,15;07:05;17/12/2026;every"));
    EXPECT_EQ(monthly.Hour(), 7);
    EXPECT_EQ(monthly.Minute(), 5);
    EXPECT_EQ(monthly.StartDay(), 17);
    EXPECT_EQ(monthly.StartMonth(), 12);
    EXPECT_EQ(monthly.StartYear(), 2026);
    EXPECT_EQ(EntryLine::Make(ScheduleType::Weekly, 0, 0, QDate(2014, 4, 1), "Mon").ToString(),
              QStringLiteral("Weekly;Mon;00:00;1/4/2014;-"));

    // Case is ignored and the unknown "Xyz" dropped; read from the right, FRI gives 6 and mon
    // gives 2.
    EXPECT_EQ(EntryLine::Parse("Weekly;mon,FRI,Xyz;07:30;1/1/2014;-").WeekDays(),
              QList<int>({6, 2}));  // Sunday = 1, taken from the right
    // June counts only when written in full and July only as "Jul", so "Jun" and "JULY" are
    // skipped.
    EXPECT_EQ(EntryLine::Parse("Monthly;1;00:00;1/1/2014;jan,June,Jun,JULY").Months(), QList<int>({1, 6}));
    EXPECT_TRUE(EntryLine::Parse("Monthly;1;00:00;1/1/2014;-").Months().isEmpty());
}

TEST(ScheduleEntryLine, DateTests)
{
    struct Case {
        const char* entry;
        QDate today;
        bool due;
    };
    // The start is compared as a whole date: 15/3 has passed on 1 April although 15 is greater
    // than 1. A monthly entry needs both its day and its month to match, so one with "-" or no
    // months is not due. "Daily " with a trailing blank matches no type.
    const Case cases[] = {
        {"Daily;-;09:00;1/1/2014;-", QDate(2014, 5, 5), true},
        {"Daily;-;09:00;15/3/2014;-", QDate(2014, 4, 1), true},
        {"Daily;-;09:00;2/4/2014;-", QDate(2014, 4, 1), false},
        {"Daily;-;;;-", QDate(2014, 4, 1), true},                           // start 0/0/0 passes
        {"Weekly;Mon,Wed,Fri;07:30;1/1/2014;-", QDate(2014, 4, 2), true},   // a Wednesday
        {"Weekly;Mon,Wed,Fri;07:30;1/1/2014;-", QDate(2014, 4, 1), false},  // a Tuesday
        {"Weekly;sun;07:30;1/1/2014;-", QDate(2014, 4, 6), true},           // a Sunday
        {"Monthly;1,15;18:00;1/1/2014;every", QDate(2014, 6, 15), true},
        {"Monthly;1,15;18:00;1/1/2014;every", QDate(2014, 6, 14), false},
        {"Monthly;1,15;18:00;1/1/2014;Jan,June,Jul", QDate(2014, 6, 15), true},
        {"Monthly;1,15;18:00;1/1/2014;Jun", QDate(2014, 6, 15), false},
        {"Monthly;1,15;18:00;1/1/2014;-", QDate(2014, 6, 15), false},
        {"Monthly;1,15;18:00;1/1/2014;", QDate(2014, 6, 15), false},
        {"Daily ;-;09:00;1/1/2014;-", QDate(2014, 5, 5), false},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryLine::Parse(c.entry).MatchesDate(c.today), c.due) << c.entry;
}

TEST(ScheduleEntryLists, DialogListsAndTheirPresets)
{
    // These flags begin with Monday at index 0, unlike WeekDays(), where Sunday is 1.
    std::array<bool, 7> week{};
    week[0] = week[6] = true;  // Monday and Sunday
    EXPECT_EQ(WeekDayList(week), QStringLiteral("Mon,Sun"));
    EXPECT_EQ(WeekDaysFromList(QStringLiteral("Mon,Sun")), week);

    // The index is the day less one, so days[14] is written as 15.
    std::array<bool, 31> days{};
    days[0] = days[14] = days[30] = true;
    EXPECT_EQ(MonthDayList(days), QStringLiteral("1,15,31"));
    EXPECT_EQ(MonthDaysFromList(QStringLiteral("1,15,31")), days);

    std::array<bool, 12> months{};
    months[5] = months[6] = true;
    EXPECT_EQ(MonthList(months), QStringLiteral("June,Jul"));
    EXPECT_EQ(MonthsFromList(QStringLiteral("june,JUL")), months);
    // A full set collapses to "every", which must expand to all twelve flags again.
    months.fill(true);
    EXPECT_EQ(MonthList(months), QStringLiteral("every"));
    EXPECT_EQ(MonthsFromList(QStringLiteral("every")), months);

    // The day comes first, so 5/3 is 5 March.
    EXPECT_EQ(ParseStartDate(QStringLiteral("5/3/2014")), QDate(2014, 3, 5));
    EXPECT_EQ(FormatStartDate(QDate(2014, 3, 5)), QStringLiteral("5/3/2014"));
}

}  // namespace
}  // namespace ok
