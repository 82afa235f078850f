#include "Tollwick/RunLog.h"

#include "support/TestFiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ok::tollwick {
namespace {

using ok::test::ReadFileBytes;
using ok::test::TempDir;
using ok::test::Utf16LeBytes;
using ok::test::WriteFileBytes;

QDateTime At(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

TEST(GetCalendarDayDifferenceTest, CountsCalendarDaysEitherWay)
{
    struct Case {
        QDateTime stamp, now;
        int expected;
    } cases[] = {
        {At(2014, 6, 10, 23, 59), At(2014, 6, 11, 0, 1), 1},
        {At(2014, 6, 11, 0, 0), At(2014, 6, 11, 23, 59), 0},
        {At(2014, 6, 10, 8, 0), At(2014, 6, 13, 7, 0), 3},
        {At(2014, 6, 12, 8, 0), At(2014, 6, 11, 9, 0), 1},  // clock set back
        {At(2014, 6, 12, 8, 0), At(2014, 6, 11, 0, 0), 2},  // back to midnight counts one more
        {At(2014, 6, 12, 8, 0), At(2014, 6, 9, 12, 0), 3},
        {QDateTime(), At(2014, 6, 11, 9, 0), 0},
        {At(2014, 6, 11, 9, 0), QDateTime(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCalendarDayDifference(c.stamp, c.now), c.expected)
            << c.stamp.toString(Qt::ISODate).toStdString() << " -> " << c.now.toString(Qt::ISODate).toStdString();
}

TEST(ScheduleLogLineTest, FieldsAreCutFromTheRight)
{
    struct Case {
        QString line;
        ScheduleRunRow row;
    } cases[] = {
        {"DOM`Weekly report`Weekly`09:30", {"DOM", "Weekly report", "Weekly", "09:30"}},
        {"DOM`a`b`Daily`10:00", {"DOM`a", "b", "Daily", "10:00"}},  // a backquote in the name
        {"Daily`10:00", {"", "", "Daily", "10:00"}},
        {"10:00", {"", "", "", "10:00"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseScheduleLogLine(c.line), c.row) << c.line.toStdString();
    }
    EXPECT_EQ(FormatScheduleLogLine({"DOM", "Weekly report", "Weekly", "09:30"}),
              QStringLiteral("DOM`Weekly report`Weekly`09:30"));
}

class RunLogFileTest : public ::testing::Test {
protected:
    TempDir dir;
    QString path = dir.FilePath(QStringLiteral("OKZEAlertlogfile"));
};

TEST_F(RunLogFileTest, AppendKeepsTheExactBytesOfTheLog)
{
    ASSERT_TRUE(WriteRunLog(path, "June052014", {"A"}));
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "B", true, {"A"}));
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "A", true, {"A", "B"}));  // already there
    QByteArray expected("June052014\nA\nB\n");
    for (qsizetype i = expected.size(); i > 0; --i) expected.insert(i, '\0');
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(RunLogFileTest, AnAppendThatCouldNotBeReadBackRebuildsTheLog)
{
    // Missing file: rebuilt from what the caller holds.
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "C", true, {"A", "B"}));
    EXPECT_EQ(ReadFileBytes(path), Utf16LeBytes("June052014\nA\nB\nC\n"));

    // An empty line in the middle: a line appended after it would never be read back.
    WriteFileBytes(path, Utf16LeBytes("June052014\nA\n\nX\n"));
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "B", true, {"A"}));
    EXPECT_EQ(ReadFileBytes(path), Utf16LeBytes("June052014\nA\nB\n"));

    // A last line without its line feed.
    WriteFileBytes(path, Utf16LeBytes("June052014\nA"));
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "A", true, {"A"}));
    EXPECT_EQ(ReadFileBytes(path), Utf16LeBytes("June052014\nA\n"));

    // A log of another day.
    WriteFileBytes(path, Utf16LeBytes("June042014\nZ\n"));
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "B", true, {"A"}));
    EXPECT_EQ(ReadFileBytes(path), Utf16LeBytes("June052014\nA\nB\n"));
}

TEST_F(RunLogFileTest, ReadStopsAtTheFirstEmptyLine)
{
    WriteFileBytes(path, Utf16LeBytes("June052014\nA\n\nB\n"));
    const auto log = ReadRunLog(path);
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->day, QStringLiteral("June052014"));
    EXPECT_EQ(log->lines, QStringList{"A"});
    EXPECT_TRUE(log->hasTrailingText);
    EXPECT_FALSE(ReadRunLog(dir.FilePath("missing")).has_value());
}

// A FIFO planted at the log reads as a log that cannot be read, at once; the
// next run recorded replaces it with a log rebuilt from the runs held.
TEST_F(RunLogFileTest, AFifoAtTheLogIsUnreadableAndReplacedByTheNextRecord)
{
    ::alarm(20);  // a read that waits ends the test
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_FALSE(ReadRunLog(path).has_value());
    ASSERT_TRUE(AddRunLogLine(path, "June052014", "B", true, {"A"}));
    EXPECT_EQ(ReadFileBytes(path), Utf16LeBytes("June052014\nA\nB\n"));
    ::alarm(0);
}

}  // namespace
}  // namespace ok::tollwick
