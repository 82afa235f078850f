// The row rules and the day arithmetic, over attribute values with a fixed
// clock and time zone.

#include "Tollwick/directory/TollwickDirectory.h"
#include "common/directory/UserRowRules.h"

#include "support/Fixtures.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <limits>

namespace ok {
namespace {

// Checks how raw directory values become user rows: password ages, day counts, zoned times, whole
// records and the date windows built on them. Times go in as Berlin wall-clock values, are turned
// into FILETIME ticks and come back through the conversion or BuildUserRecord, so each expected
// text can be worked out by hand. Berlin is used because its clock changes separate calendar days
// from 24-hour days. Current time is passed in through a parameter, a RowContext or a TestClock,
// which keeps results independent of the day the tests run.
const QTimeZone kBerlin("Europe/Berlin");

// Builds a moment from Berlin wall-clock fields, whatever zone the machine is set to.
QDateTime Berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), kBerlin);
}

// Directory ages are negative tick counts. At 100 ns per tick a day is 864000000000 ticks, so this
// is -36288000000000, the same value the text test below spells out.
constexpr qint64 kDays42 = -42LL * kFileTimeTicksPerDay;

TEST(MaxPasswordAge, DaysFromLargeIntegers)
{
    EXPECT_EQ(MaxPasswordAgeDays(kDays42), 42);
    EXPECT_EQ(MaxPasswordAgeDays(kDays42 - 1), 42);  // truncated toward zero
    // The smallest qint64 stands for "never expires" and maps to -1. It has no positive
    // counterpart in qint64, so it cannot simply be negated and divided like other ages.
    EXPECT_EQ(MaxPasswordAgeDays(std::numeric_limits<qint64>::min()), -1);
    EXPECT_EQ(MaxPasswordAgeDays(0), 0);
    EXPECT_EQ(MaxPasswordAgeDaysFromText("-36288000000000"), 42);
    EXPECT_EQ(MaxPasswordAgeDaysFromText("-9223372036854775808"), -1);
    // Text that is not a number gives no value, which keeps it apart from a real age of 0.
    EXPECT_FALSE(MaxPasswordAgeDaysFromText("").has_value());
    EXPECT_FALSE(MaxPasswordAgeDaysFromText("12x").has_value());
}

// One pair of moments with the count expected from each rounding mode.
struct DaysCase {
    const char* what;
    QDateTime set;
    QDateTime now;
    int console;    // hour, minute, second
    int scheduler;  // hour, minute
};

TEST(DaysSinceSet, CountsCalendarDays)
{
    // The two modes part only where the set time falls later within the same minute than now: from
    // 10:00:30 to 10:00:10 the next day counts 1 by seconds but 0 by minutes. A clock change does
    // not alter the count, so 23 real hours from noon to noon are still 1 day. The last row is 366
    // because it spans 29 February 2024.
    const DaysCase cases[] = {
        {"23:00 yesterday, 01:00 today", Berlin(2024, 6, 1, 23, 0), Berlin(2024, 6, 2, 1, 0), 1, 1},
        {"01:00 yesterday, 23:00 today", Berlin(2024, 6, 1, 1, 0), Berlin(2024, 6, 2, 23, 0), 1, 1},
        {"23:30 yesterday, 00:10 today", Berlin(2024, 6, 1, 23, 30), Berlin(2024, 6, 2, 0, 10), 1, 1},
        {"two days ago 12:00:30, now 12:00:10", Berlin(2024, 6, 1, 12, 0, 30), Berlin(2024, 6, 3, 12, 0, 10), 2, 1},
        {"10:00:30 yesterday, now 10:00:10", Berlin(2024, 6, 1, 10, 0, 30), Berlin(2024, 6, 2, 10, 0, 10), 1, 0},
        {"10:01 yesterday, now 10:00", Berlin(2024, 6, 1, 10, 1), Berlin(2024, 6, 2, 10, 0), 1, 1},
        {"exactly one day", Berlin(2024, 6, 1, 10, 0), Berlin(2024, 6, 2, 10, 0), 1, 1},
        {"earlier today", Berlin(2024, 6, 2, 8, 0), Berlin(2024, 6, 2, 10, 0), 0, 0},
        {"set in the future", Berlin(2024, 6, 3, 10, 0), Berlin(2024, 6, 2, 9, 0), -2, -2},
        {"across spring-forward (23 real hours)", Berlin(2024, 3, 30, 12, 0), Berlin(2024, 3, 31, 12, 0), 1, 1},
        {"across fall-back (25 real hours)", Berlin(2024, 10, 26, 12, 0), Berlin(2024, 10, 27, 11, 30), 1, 1},
        {"a year", Berlin(2023, 6, 2, 9, 0), Berlin(2024, 6, 2, 9, 0), 366, 366},
    };
    for (const DaysCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DaysSinceSet(c.set, c.now, DaysRounding::HourMinuteSecond), c.console);
        EXPECT_EQ(DaysSinceSet(c.set, c.now, DaysRounding::HourMinute), c.scheduler);
    }
}

TEST(FileTimeToZoned, ConvertsToTheZoneWithSecondPrecision)
{
    // A second has 10000000 ticks, so adding 9999999 stays one tick short of the next second; the
    // result must drop the fraction, not round up to 09:05:02.
    const QDateTime summer = FileTimeToZoned(test::FileTimeOf(Berlin(2024, 7, 3, 9, 5, 1)) + 9999999, kBerlin);
    EXPECT_EQ(summer, Berlin(2024, 7, 3, 9, 5, 1));
    EXPECT_EQ(summer.time(), QTime(9, 5, 1));
    EXPECT_FALSE(FileTimeToZoned(-5, kBerlin).isValid());
    EXPECT_FALSE(FileTimeToZoned(std::numeric_limits<qint64>::max() - 1, kBerlin).isValid());  // past 9999
}

// Local times are made from the zone data as it was at the query's start:
// fields, moment and offset as Qt's own local time gives them, also for an
// expiry on the other side of a daylight-saving change.
TEST(FileTimeToZoned, LocalTimesAreTheSystemsOnBothSidesOfAChange)
{
    const QByteArray savedTz = qgetenv("TZ");
    // qgetenv returns an empty array for an unset variable as well as an empty one, so the
    // difference is recorded separately for the restore at the end.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Local conversions use zone data taken at the last refresh, so changing TZ alone would not
    // reach them.
    RefreshLocalTimeZone();
    // One moment in summer time, one in winter time, and one before 1970, where seconds since the
    // epoch are negative.
    for (const QDateTime& berlin :
         {Berlin(2024, 7, 3, 9, 5, 1), Berlin(2024, 1, 3, 23, 59, 59), Berlin(1965, 6, 1, 12, 0)}) {
        // A default-constructed QTimeZone selects the system's local time instead of a named zone.
        const QDateTime ours = FileTimeToZoned(test::FileTimeOf(berlin), QTimeZone());
        const QDateTime qts = QDateTime::fromSecsSinceEpoch(berlin.toSecsSinceEpoch());  // Qt's local time
        EXPECT_EQ(ours.date(), qts.date()) << qPrintable(berlin.toString());
        EXPECT_EQ(ours.time(), qts.time()) << qPrintable(berlin.toString());
        EXPECT_EQ(ours.offsetFromUtc(), qts.offsetFromUtc());
        EXPECT_EQ(ours, qts);
    }

    RowContext context;
    context.domainMaxAgeDays = 42;
    context.now = InRecordZone(QDateTime(QDate(2024, 3, 20), QTime(10, 0)), QTimeZone());
    UserAttributes user;
    user.pwdLastSet = {test::FileTimeOf(Berlin(2024, 3, 1, 10, 0, 7))};
    const std::optional<UserRecord> r = BuildUserRecord(user, context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->passwordLastSetText, "03/01/2024 10:00:07");
    EXPECT_EQ(r->passwordExpiryText, "04/12/2024 11:00:07");
    EXPECT_EQ(r->passwordExpiry, QDateTime(QDate(2024, 4, 12), QTime(11, 0, 7)));
    EXPECT_EQ(r->daysSinceSet, 19);

    // Puts TZ back as it was, then refreshes again so that later tests do not keep converting with
    // Berlin's rules.
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    RefreshLocalTimeZone();
}

// Each test starts from the same valid user and a 42-day domain policy, then changes only the
// attributes it is about.
class UserRecordTest : public ::testing::Test {
protected:
    UserRecordTest()
    {
        context.domainMaxAgeDays = 42;
        context.now = Berlin(2024, 3, 20, 10, 0);
        context.zone = kBerlin;
        // Covers the three answers a policy lookup can give: an age in days, -1 for never, and no
        // value when the policy cannot be read.
        context.psoMaxAgeDays = [](const QString& dn) -> std::optional<int> {
            if (dn == "CN=ten") return 10;
            if (dn == "CN=never") return -1;
            return std::nullopt;
        };
        user.name = "Ann";
        user.dn = "CN=Ann,OU=a,DC=x";
        user.mail = "ann@x.test";
        user.userAccountControl = 512;
        user.pwdLastSet = {test::FileTimeOf(Berlin(2024, 3, 1, 10, 0, 7))};
    }
    RowContext context;
    UserAttributes user;
};

TEST_F(UserRecordTest, DomainAgeGivesExpiryTextsAndDays)
{
    const std::optional<UserRecord> r = BuildUserRecord(user, context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->name, "Ann");
    EXPECT_EQ(r->mail, "ann@x.test");
    EXPECT_EQ(r->passwordLastSetText, "03/01/2024 10:00:07");
    // 42 days of 86400 s: the clocks went forward on 31 March, so 11:00 local.
    EXPECT_EQ(r->passwordExpiryText, "04/12/2024 11:00:07");
    // Expiry adds fixed 86400-second days, 3628800 seconds here, so the wall-clock hour may shift
    // even though the duration is exact.
    EXPECT_EQ(r->passwordExpiry.toSecsSinceEpoch() - r->passwordLastSet.toSecsSinceEpoch(), 42 * 86400);
    // The elapsed time is 7 seconds short of 19 full days and still counts as 19.
    EXPECT_EQ(r->daysSinceSet, 19);  // 1 March to 20 March
    EXPECT_FALSE(r->mustChangePassword);
    EXPECT_TRUE(r->badPasswordTimeText.isEmpty());
    EXPECT_FALSE(r->badPasswordTime.isValid());
}

TEST_F(UserRecordTest, TrustAccountsAreLeftOut)
{
    // The last value carries a second bit, so the account type has to be tested by mask and not by
    // equality.
    for (qint64 uac : {0x800, 0x1000, 0x2000, 0x1000 | 0x10000}) {
        user.userAccountControl = uac;
        EXPECT_FALSE(BuildUserRecord(user, context)) << uac;
    }
}

TEST_F(UserRecordTest, NeverExpiresFlagWinsWhateverThePolicy)
{
    // This is the fixture's 512 (0x200) with 0x10000 added. The 10-day policy set next would
    // otherwise give an expiry date.
    user.userAccountControl = 0x10200;
    user.resultantPso = "CN=ten";
    const std::optional<UserRecord> r = BuildUserRecord(user, context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->passwordExpiryText, "Never Expired");
    EXPECT_FALSE(r->passwordExpiry.isValid());
    EXPECT_EQ(r->passwordLastSetText, "03/01/2024 10:00:07");
    EXPECT_EQ(r->daysSinceSet, 19);  // 1 March to 20 March
}

TEST_F(UserRecordTest, MustChangeLeavesDatesEmpty)
{
    user.pwdLastSet = {0};
    const std::optional<UserRecord> r = BuildUserRecord(user, context);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->mustChangePassword);
    EXPECT_TRUE(r->passwordLastSetText.isEmpty());
    EXPECT_TRUE(r->passwordExpiryText.isEmpty());
    EXPECT_FALSE(r->passwordLastSet.isValid());
    EXPECT_FALSE(r->passwordExpiry.isValid());
    // -1 marks a missing date, since 0 already means the password was set today.
    EXPECT_EQ(r->daysSinceSet, -1);
}

TEST_F(UserRecordTest, PolicyAgeOrDomainAge)
{
    // A readable policy overrides the domain age in both directions: 10 days applies even when the
    // domain says never, and never applies even when the domain says 42. An empty policy name uses
    // the domain age. Ten days from 1 March end before the clock change, so that expiry keeps the
    // hour 10:00:07.
    struct Case {
        const char* pso;
        int domainAge;
        QString expiryText;
    } cases[] = {
        {"CN=ten", 42, "03/11/2024 10:00:07"},
        {"CN=never", 42, "Never Expired"},
        {"CN=unreadable", 42, "04/12/2024 11:00:07"},  // falls back to the domain's age
        {"", -1, "Never Expired"},
        {"CN=ten", -1, "03/11/2024 10:00:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pso);
        user.resultantPso = c.pso;
        context.domainMaxAgeDays = c.domainAge;
        const std::optional<UserRecord> r = BuildUserRecord(user, context);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->passwordExpiryText, c.expiryText);
        // "Never Expired" exists only as text; the date field stays invalid, so code that compares
        // dates must check it first.
        EXPECT_EQ(r->passwordExpiry.isValid(), c.expiryText != "Never Expired");
        EXPECT_EQ(r->passwordLastSetText, "03/01/2024 10:00:07");
    }
}

TEST_F(UserRecordTest, BadPasswordTimeAndValuesPassedOver)
{
    user.badPasswordTime = {test::FileTimeOf(Berlin(2024, 3, 19, 23, 59, 58))};
    std::optional<UserRecord> r = BuildUserRecord(user, context);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->badPasswordTimeText, "03/19/2024 23:59:58");
    EXPECT_EQ(r->badPasswordTime, Berlin(2024, 3, 19, 23, 59, 58));

    // 0, all-ones low bits, and values that are no time leave the fields empty.
    for (qint64 value : {qint64(0), std::numeric_limits<qint64>::max(), qint64(0x1FFFFFFFF), qint64(-1)}) {
        user.badPasswordTime = {value};
        user.pwdLastSet = {value};
        r = BuildUserRecord(user, context);
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->badPasswordTimeText.isEmpty()) << value;
        EXPECT_TRUE(r->passwordLastSetText.isEmpty()) << value;
        EXPECT_EQ(r->daysSinceSet, -1);
        // Of these values only 0 demands a password change; the others leave the same fields empty
        // without setting the flag.
        EXPECT_EQ(r->mustChangePassword, value == 0);
    }
}

TEST(DateWindows, CompareWithNowPlusOrMinusDays)
{
    const QDateTime now(QDate(2024, 6, 10), QTime(12, 0, 0));
    const test::TestClock clock(now);
    using tollwick::IsAfterDaysAgo;
    using tollwick::IsBeforeDaysAhead;
    // The result is 1 inside the window, -1 outside it and 0 exactly on its edge. With 7 days, a
    // date 6 days ahead gives 1 and one 8 days ahead gives -1.
    EXPECT_EQ(IsBeforeDaysAhead(7, now.addDays(6), &clock), 1);
    EXPECT_EQ(IsBeforeDaysAhead(7, now.addDays(8), &clock), -1);
    EXPECT_EQ(IsBeforeDaysAhead(7, now.addDays(7), &clock), 0);
    EXPECT_EQ(IsAfterDaysAgo(30, now.addDays(-29), &clock), 1);
    EXPECT_EQ(IsAfterDaysAgo(30, now.addDays(-31), &clock), -1);
    EXPECT_EQ(IsAfterDaysAgo(30, now.addDays(-30), &clock), 0);
    // An invalid date also gives 0, so that result alone does not prove a date lies on the edge.
    EXPECT_EQ(IsAfterDaysAgo(30, QDateTime(), &clock), 0);
    EXPECT_EQ(IsBeforeDaysAhead(7, QDateTime(), &clock), 0);

    // Huge day counts (a schedule's "Custom 99999999", a typed count) cover
    // every date instead of overflowing the window.
    const QDateTime far = now.addYears(100);
    const QDateTime past = now.addYears(-100);
    for (const int days : {99999999, std::numeric_limits<int>::max()}) {
        EXPECT_EQ(IsBeforeDaysAhead(days, far, &clock), 1) << days;
        EXPECT_EQ(IsAfterDaysAgo(days, past, &clock), 1) << days;
    }
    // A hugely negative count moves the edge the other way, beyond even a date 100 years off, so
    // nothing tested here falls inside.
    EXPECT_EQ(IsBeforeDaysAhead(std::numeric_limits<int>::min(), past, &clock), -1);
    EXPECT_EQ(IsAfterDaysAgo(std::numeric_limits<int>::min(), far, &clock), -1);
}

TEST(DateWindows, CountLocalCalendarTimeAcrossDaylightSaving)
{
    // Unlike password expiry, these windows step by calendar days: one day from 30 March 12:00 is
    // 31 March 12:00. Adding 86400 seconds would reach 13:00 and turn the 0 below into 1.
    const test::TestClock clock(Berlin(2024, 3, 30, 12, 0));
    // One calendar day ahead is 23 real hours away over the spring change.
    EXPECT_EQ(tollwick::IsBeforeDaysAhead(1, Berlin(2024, 3, 31, 12, 0), &clock), 0);
    EXPECT_EQ(tollwick::IsBeforeDaysAhead(1, Berlin(2024, 3, 31, 11, 59, 59), &clock), 1);
}

}  // namespace
}  // namespace ok
