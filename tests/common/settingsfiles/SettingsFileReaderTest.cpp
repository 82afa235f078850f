// The readers against truncated and odd files, as both programs read them.

#include "GoldenBytes.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "common/settingsfiles/TemplateSettingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

// Feeds the readers short, odd and damaged input and checks what comes out. The plain decoders
// take a text line by line and give empty values past its end, while the checked readers used for
// the scheduler refuse a file cut short and name the damage. Further tests hold the writers to
// matching rules, so that they do not produce what the scheduler would refuse, and cover links,
// special files and the lookup of paths. Larger sets of cases sit in tables, where a row holds the
// input and the expected values.
struct ScheduleCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    const char* what;
    // QString::fromUtf16 finds the end of this text by its first NUL, so a row cannot hold a NUL
    // inside the text.
    const char16_t* text;
    QStringList entries;
    bool selected;
    // What OuText() gives: the selected names joined with ";", otherwise the OU line itself, or an
    // empty text if the file ends before that line.
    QString ouText;
    QString recipients;
};

class ScheduleReaderTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ScheduleReaderTable, ReadsEntriesAndTail)
{
    const ScheduleCase& c = GetParam();
    const ScheduleSettingFile s = DecodeScheduleSettingFile(QString::fromUtf16(c.text));
    EXPECT_EQ(s.m_arrEntries, c.entries) << c.what;
    EXPECT_EQ(s.m_ouScope.m_bSelected, c.selected) << c.what;
    EXPECT_EQ(s.m_ouScope.OuText(), c.ouText) << c.what;
    // The recipients stand just before the entry list, so this shows that the lines above were
    // counted rightly and that a wrong list is not due to a shifted start.
    EXPECT_EQ(s.m_strRecipients, c.recipients) << c.what;
}

// Head of a schedule with no kinds chosen: name, description, six empty
// titles, three empty format lines, subject, recipients.
#define HEAD u"N\n-\n\n\n\n\n\n\n\n\n\nSub\nr@x.com\n"

INSTANTIATE_TEST_SUITE_P(
    OddFiles, ScheduleReaderTable,
    ::testing::Values(
        ScheduleCase{"NoClosingBracket",
                     "no closing > : entries up to the end, whole domain",
                     HEAD u"<\nDaily;-;09:30;5/3/2014;-\nWeekly;Mon;07:00;1/4/2014;-",
                     {"Daily;-;09:30;5/3/2014;-", "Weekly;Mon;07:00;1/4/2014;-"},
                     false,
                     "",
                     "r@x.com"},
        ScheduleCase{"BracketsSwapped",
                     "> in place of < : empty entry list, tail still read",
                     HEAD u">\nAll",
                     {},
                     false,
                     "All",
                     "r@x.com"},
        ScheduleCase{"EmptyAndStrayLinesInTheList",
                     "empty and stray < lines inside the list are passed over",
                     HEAD u"<\n\nDaily;-;09:30;5/3/2014;-\n<\n>\nAll",
                     {"Daily;-;09:30;5/3/2014;-"},
                     false,
                     "All",
                     "r@x.com"},
        ScheduleCase{"SelectedBlocks",
                     "[SELECTED] blocks end at an empty line; others passed over",
                     HEAD u"<\n>\n[SELECTED]\n<\nA\ndnA\n>\njunk\n<\nB\ndnB\n>\n\n<\nC\ndnC\n>\n",
                     {},
                     true,
                     "A;B",
                     "r@x.com"},
        ScheduleCase{"SelectedBlockCutShort",
                     "[SELECTED] with a block cut short by the end of the file",
                     HEAD u"<\n>\n[SELECTED]\n<\nA",
                     {},
                     true,
                     "A",
                     "r@x.com"},
        ScheduleCase{
            "AllKeepsItsLastLetter", "All keeps its last letter", HEAD u"<\n>\nAll", {}, false, "All", "r@x.com"},
        ScheduleCase{"OtherOuLine", "any other OU line is the OU text", HEAD u"<\n>\nall", {}, false, "all", "r@x.com"},
        ScheduleCase{"EndsAfterTheRecipients", "ends after the recipients", HEAD, {}, false, "", "r@x.com"},
        ScheduleCase{"EndsAfterTheName", "ends after the name", u"N", {}, false, "", ""}),
    [](const ::testing::TestParamInfo<ScheduleCase>& param) { return std::string(param.param.name); });

TEST(ScheduleReader, DayLinesFollowOnlyNonEmptyTitlesOfKindsWithRanges)
{
    // Never expires and soon to expire chosen: no day line after the first,
    // one after the second; the recipients are then found on the right line.
    const ScheduleSettingFile s = DecodeScheduleSettingFile(
        QString::fromUtf16(u"N\n-\n\n\nPassword Never Expire Users Report\n\n\nSoon To Expire Users Report\n30\n"
                           u"csv\nPDF\n\nSub\nr@x.com\n<\n>\nAll"));
    EXPECT_TRUE(s.IsChosen(ReportKind::NeverExpires));
    EXPECT_TRUE(s.IsChosen(ReportKind::SoonToExpire));
    EXPECT_FALSE(s.IsChosen(ReportKind::Expired));
    EXPECT_EQ(s.Report(ReportKind::SoonToExpire).m_strDays, QStringLiteral("30"));
    EXPECT_FALSE(s.m_bCSV);  // format words are exact
    EXPECT_TRUE(s.m_bPDF);
    EXPECT_EQ(s.Formats(), QStringLiteral("PDF"));
    EXPECT_EQ(s.ReportTitles(), QStringLiteral("Password Never Expire Users Report,Soon To Expire Users Report"));
    EXPECT_EQ(s.m_strRecipients, QStringLiteral("r@x.com"));
}

TEST(ScheduleReader, PageRecordShowsSentencesTitlesAndOus)
{
    const ScheduleSettingFile s = DecodeScheduleSettingFile(QString::fromUtf16(
        u"Audit\nDesc\n\nPassword Changed Users Report\n15\n\n\n\n\nCSV\n\nHTML\nSub\nr@x.com\n<\n"
        u"Weekly;Mon;07:00;1/4/2014;-\ndaily;-;09:30;5/3/2014;-\n>\n[SELECTED]\n<\nSales\ndnS\n>\n"));
    const ScheduleAccountStruct page = ScheduleAccountStruct::FromFile(s);
    EXPECT_EQ(page.m_strName, QStringLiteral("Audit"));
    EXPECT_EQ(page.m_strOUs, QStringLiteral("Sales"));
    // Of the two entries only the weekly one yields a sentence: "daily" in small letters is not
    // taken for "Daily" and adds nothing. The sentence closes with two CRLF, which would put an
    // empty line before a next one.
    EXPECT_EQ(page.m_strScheduleText,
              QStringLiteral("At 07:00  hrs every Mon of every Week, starting 1/4/2014\r\n\r\n"));
    EXPECT_EQ(page.m_strFormats, QStringLiteral("CSV,HTML"));
    EXPECT_EQ(page.m_strReportTitles, QStringLiteral("Password Changed Users Report"));
    EXPECT_EQ(page.m_strSubject, QStringLiteral("Sub"));
}

TEST(NotificationReader, RuleLinesFollowTheExactRuleCode)
{
    struct Case {
        const char16_t* text;
        // The expected day texts, by the rule that owns them: every for "0", first and last for
        // "1", only for "2".
        QString every, first, last, only, ouText;
    };
    const Case cases[] = {
        {u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n0\n14\nAll", "14", "", "", "", "All"},
        {u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n1\n14\n7\n3\nAll", "", "14", "3", "", "All"},
        {u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n2\n1\nAll", "", "", "", "1", "All"},
        // Any other rule text calls for no rule lines: line 11 is the OU line.
        {u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n 1\nAll", "", "", "", "", "All"},
        // Cut short inside the rule lines: the rest reads empty.
        {u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n1\n14", "", "14", "", "", ""},
    };
    for (const Case& c : cases) {
        const NotificationFile n = DecodeNotificationFile(QString::fromUtf16(c.text));
        EXPECT_EQ(n.m_strEveryDayDays, c.every);
        EXPECT_EQ(n.m_strFirstDays, c.first);
        EXPECT_EQ(n.m_strLastDays, c.last);
        EXPECT_EQ(n.m_strOnlyWhenDays, c.only);
        EXPECT_EQ(n.m_ouScope.OuText(), c.ouText);
    }
}

TEST(NotificationReader, UserTextLineBreaksBecomeBrAndComeBack)
{
    NotificationFile n;
    n.m_strRuleType = QStringLiteral("0");
    n.m_strUserText = QStringLiteral("one\r\ntwo\rthree\nfour <br> five");
    const QString encoded = EncodeNotificationFile(n);
    // Rule "0" gives ten fixed lines, one day line and the OU line. That makes twelve lines and
    // eleven line feeds, as "All" has none after it.
    EXPECT_EQ(encoded.count(QChar(u'\n')), 11);  // no extra line from the user text
    EXPECT_EQ(n.StoredUserText(), QStringLiteral("one<br>two<br>three<br>four <br> five"));
    // The way back is not exact: CRLF, CR and LF each became one <br> and return as CRLF, and a
    // <br> typed as text returns as a line break too.
    EXPECT_EQ(DecodeNotificationFile(encoded).m_strUserText, QStringLiteral("one\r\ntwo\r\nthree\r\nfour \r\n five"));
}

TEST(SettingsWriters, LineBreaksInOneValueLinesAreRefusedOrMadeSeparators)
{
    QTemporaryDir dir;
    QString error;

    NotificationFile n;
    n.m_strRuleType = QStringLiteral("0");
    // A break next to a semicolon must not make an empty address: the semicolon and line feed
    // after the second address end up as one separator, just as the CRLF after the first does.
    n.m_strAdminAddresses = QStringLiteral("a@x.com\r\nb@x.com;\nc@x.com");
    const QString notification = dir.filePath(QStringLiteral("NotificationFile"));
    ASSERT_TRUE(WriteNotificationFile(notification, n, &error)) << error.toStdString();
    EXPECT_EQ(ReadNotificationFile(notification)->m_strAdminAddresses, QStringLiteral("a@x.com;b@x.com;c@x.com"));

    n.m_strTemplateName = QStringLiteral("T\nX");
    EXPECT_FALSE(WriteNotificationFile(notification, n, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("template name"))) << error.toStdString();

    ScheduleSettingFile s;
    s.m_strSubject = QStringLiteral("two\nlines");
    const QString schedule = dir.filePath(QStringLiteral("S"));
    EXPECT_FALSE(WriteScheduleSettingFile(schedule, s, &error));
    EXPECT_FALSE(QFile::exists(schedule));
    // Each refused value is cleared before the next is set, so that each refusal comes from the
    // one value under test.
    s.m_strSubject.clear();
    // A line of just ">" closes the list, so as an entry it would end the list early and the lines
    // after it would be read as the tail.
    s.m_arrEntries = {QStringLiteral(">")};
    EXPECT_FALSE(WriteScheduleSettingFile(schedule, s, &error));
    s.m_arrEntries.clear();
    // With the break, "B" would stand on the line of the distinguished name, and the real one
    // where ">" belongs.
    s.m_ouScope = OuScope::Selected({QStringLiteral("A\nB")}, {QStringLiteral("dn")});
    EXPECT_FALSE(WriteScheduleSettingFile(schedule, s, &error));

    EmailSettingFile account;
    account.m_strSender = QStringLiteral("a@x.com\r\nBcc: z@y.com");
    EXPECT_FALSE(WriteEmailSettingFile(dir.filePath(QStringLiteral("acct")), account, &error));
}

// What the scheduler's reading refuses is never written, whatever line it
// would stand on (values the console's pages do not check by themselves,
// such as OU names from the directory, included); the error names the value.
TEST(SettingsWriters, NoValueHoldsWhatTheSchedulersReadingRefuses)
{
    QTemporaryDir dir;
    // A surrogate pair is a high half followed by a low one. 0xD83D is a high half and 0xDE00 a
    // low half, and here each stands alone.
    const std::pair<QString, const char*> characters[] = {
        {QString(QChar(u'\0')), "a NUL character"},
        {QString(QChar(0xD83D)), "half of a surrogate pair"},
        {QString(QChar(0xDE00)), "half of a surrogate pair"},
    };
    for (const auto& [x, what] : characters) {
        SCOPED_TRACE(what);
        QString error;
        NotificationFile n;
        n.m_strRuleType = QStringLiteral("0");
        n.m_ouScope = OuScope::Selected({QStringLiteral("Sa") + x}, {QStringLiteral("OU=Sales,DC=x")});
        const QString notification = dir.filePath(QStringLiteral("NotificationFile"));
        EXPECT_FALSE(WriteNotificationFile(notification, n, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("the OU name holds %1").arg(QLatin1String(what))))
            << error.toStdString();
        // The path is the same on each pass, so this also shows that no earlier pass left a file
        // there.
        EXPECT_FALSE(QFile::exists(notification));

        ScheduleSettingFile s;
        s.m_arrEntries = {QStringLiteral("Daily;-;09:30;5/3/2014;-") + x};
        const QString schedule = dir.filePath(QStringLiteral("S"));
        EXPECT_FALSE(WriteScheduleSettingFile(schedule, s, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("entry line"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(schedule));
    }
    // A whole surrogate pair is text and is written.
    TemplateSettingFile t{QStringLiteral("T\U0001F600"), QStringLiteral("<COLUMN NAMES><mail;>")};
    // U+1F600 is stored as 0xD83D 0xDE00, the two halves refused above, so the check has to look
    // at neighbouring units and not at single ones.
    ASSERT_TRUE(WriteTemplateSettingFile(dir.filePath(QStringLiteral("T")), t));
    EXPECT_EQ(ReadTemplateSettingFile(dir.filePath(QStringLiteral("T")))->m_strTemplateName, t.m_strTemplateName);
}

TEST(SettingsWriters, FailedWriteIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    QString error;
    // The directory "missing" does not exist and the writer does not create it, so this failure
    // comes from the file system and not from a refused value.
    EXPECT_FALSE(WriteTemplateSettingFile(dir.filePath(QStringLiteral("missing/T")), TemplateSettingFile{}, &error));
    EXPECT_FALSE(error.isEmpty());

    const QString path = dir.filePath(QStringLiteral("T"));
    ASSERT_TRUE(WriteTemplateSettingFile(path, {QStringLiteral("T"), QStringLiteral("old")}));
    EXPECT_FALSE(WriteTemplateSettingFile(path, {QStringLiteral("T\n"), QStringLiteral("new")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("line break"))) << error.toStdString();
    EXPECT_EQ(ReadTemplateSettingFile(path)->m_strColumnLine, QStringLiteral("old"));
}

// The scheduler's reading: files as the console writes them, and the
// readers' odd but whole forms, are used; a file cut short or not of the
// format is refused with what is wrong, where the readers' rules would act
// on what is left of it (a lost OU selection would mean the whole domain).
TEST(SettingsReaders, TheSchedulerRefusesWhatIsCutShortOrDamagedAndSaysWhy)
{
    QTemporaryDir dir;
    NotificationFile written;
    written.m_strAlertHour = QStringLiteral("09");
    written.m_strRuleType = QStringLiteral("1");
    written.m_strUserText = QStringLiteral("Gr\u00fc\u00dfe \U0001F600");  // a surrogate pair is text
    written.m_ouScope = OuScope::Selected({QStringLiteral("Sales")}, {QStringLiteral("OU=Sales,DC=x")});
    ScheduleSettingFile schedule;
    schedule.m_strScheduleName = QStringLiteral("N");
    schedule.m_arrEntries = {QStringLiteral("Daily;-;09:30;5/3/2014;-")};
    schedule.m_ouScope = written.m_ouScope;
    // One conversion under two names. It takes a pointer, so the text ends at its first NUL; the
    // row with a NUL in the name therefore builds its text as a QString.
    const auto notification = [](const char16_t* text) { return Utf16LeBytes(text); };
    const auto scheduleText = notification;
    const QByteArray writtenBytes = ok::test::Utf16LeBytes(EncodeNotificationFile(written));
    struct Case {
        const char* what;
        bool isSchedule;
        // Raw bytes instead of text, since an odd number of bytes cannot be expressed as UTF-16
        // text.
        QByteArray bytes;
        QString damage;  // empty: used
    } cases[] = {
        {"notification as written", false, writtenBytes, {}},
        {"notification for all OUs",
         false,
         notification(u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n0\n14\nAll"),
         {}},
        {"notification with another rule text and its OU line at 11",
         false,
         notification(u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n 1\nAll\n"),
         {}},
        {"notification with blocks after an empty line",
         false,
         notification(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n2\n1\n[SELECTED]\n<\nA\ndnA\n>\njunk\n\n<\nB"),
         {}},
        {"notification cut in the rule lines", false,
         notification(u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n1\n14"),
         QStringLiteral("it ends before its OU line (line 14)")},
        {"notification with another OU line", false,
         notification(u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\nT\nYes\n2\n1\nAl"),
         QStringLiteral("line 12 is neither \"All\" nor \"[SELECTED]\", the OU lines the console writes")},
        {"notification cut after an OU name", false, writtenBytes.left(writtenBytes.indexOf("O\0U\0=\0")),
         QStringLiteral("the OU block that opens at line 15 has no closing \">\" at line 18")},
        {"notification with half a surrogate", false, notification(u"10\n00\n\xD83D"),
         QStringLiteral("line 3 holds half of a surrogate pair: it is not UTF-16LE text")},
        {"notification of one byte", false, QByteArray("1"),
         QStringLiteral("it ends in half a character (an odd number of bytes): it is cut short")},
        {"empty notification", false, QByteArray(), QStringLiteral("it is empty")},
        // Ending in "All" without a line end, a CRLF file passes every other
        // check, and each value would keep its CR ("Yes\r" is no "Yes").
        {"notification with CRLF line ends", false,
         notification(u"10\r\n00\r\nYes\r\nCustomfalse\r\n7\r\na@x.com\r\nHi\r\nT\r\nYes\r\n0\r\n14\r\nAll"),
         QStringLiteral("its line ends are CRLF (from line 1 on), where the console ends each line with a line feed "
                        "alone")},
        {"notification with a CR kept in one value", false,
         notification(u"10\n00\nYes\nCustomfalse\n7\na@x.com\nHi\r\nT\nYes\n0\n14\nAll"),
         QStringLiteral("its line ends are CRLF (from line 7 on), where the console ends each line with a line feed "
                        "alone")},
        {"schedule as written", true, ok::test::Utf16LeBytes(EncodeScheduleSettingFile(schedule)), {}},
        {"schedule with > in place of <", true, scheduleText(HEAD u">\nAll"), {}},
        {"schedule with stray lines in its list",
         true,
         scheduleText(HEAD u"<\n\nDaily;-;09:30;5/3/2014;-\n<\n>\nAll"),
         {}},
        {"schedule with no closing >", true, scheduleText(HEAD u"<\nDaily;-;09:30;5/3/2014;-"),
         QStringLiteral("the entry list that opens at line 14 has no closing \">\": it is cut short")},
        {"schedule ending after the recipients", true, scheduleText(HEAD),
         QStringLiteral("it ends before its entry list (line 14)")},
        {"schedule with a NUL in its name", true, ok::test::Utf16LeBytes(QStringLiteral("N") + QChar(0) + "ame\n"),
         QStringLiteral("line 1 holds a NUL character")},
        {"schedule with something else in place of <", true, scheduleText(HEAD u"Daily;-;09:30;5/3/2014;-\n>\nAll"),
         QStringLiteral("line 14 is not the \"<\" that opens the entry list")},
        {"schedule with CRLF line ends", true,
         scheduleText(u"N\r\n-\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nS\r\n"
                      u"a@x.com\r\n<\r\n>\r\nAll"),
         QStringLiteral("its line ends are CRLF (from line 1 on), where the console ends each line with a line feed "
                        "alone")},
        {"schedule with an OU block cut short", true, scheduleText(HEAD u"<\n>\n[SELECTED]\n<\nA"),
         QStringLiteral("the OU block that opens at line 17 has no closing \">\" at line 20")},
    };
    const QString path = dir.filePath(QStringLiteral("file"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PutFileBytes(path, c.bytes));
        QString damage;
        const bool used = c.isSchedule ? ReadCheckedScheduleSettingFile(path, &damage).has_value()
                                       : ReadCheckedNotificationFile(path, &damage).has_value();
        EXPECT_EQ(damage.toStdString(), c.damage.toStdString());
        // A file is used exactly when no damage is reported: a refusal without a reason fails, and
        // so does a record with one.
        EXPECT_EQ(used, c.damage.isEmpty());
    }
    // What cannot be read at all has no damage: the caller says what stands there.
    ASSERT_TRUE(QFile::remove(path));
    // Starts out non-empty to show that the reader clears it, so a message from an earlier file is
    // not taken for one about this file.
    QString damage = QStringLiteral("x");
    EXPECT_FALSE(ReadCheckedNotificationFile(path, &damage));
    EXPECT_TRUE(damage.isEmpty());
}

TEST(SettingsReaders, LinesPastTheEndReadEmpty)
{
    // Cut after the user name: the password line is missing, not a scrambled
    // empty text, and the server follows it.
    const DomainConnectionSettings ads = DecodeAdsSettingFile(QStringLiteral("CORP.TEST\nadmin"));
    EXPECT_EQ(ads, (DomainConnectionSettings{QStringLiteral("CORP.TEST"), QStringLiteral("admin"), {}, {}}));
    // An empty text gives the default record, so the decoded record alone does not tell an empty
    // file from one with empty lines.
    EXPECT_EQ(DecodeAdsSettingFile(QString()), DomainConnectionSettings{});

    const EmailSettingFile mail = DecodeEmailSettingFile(QStringLiteral("smtp\n\nYes\n"));
    EXPECT_EQ(mail.m_strSmtpServer, QStringLiteral("smtp"));
    EXPECT_EQ(mail.m_strPort, QString());
    EXPECT_EQ(mail.m_strAuthentication, QStringLiteral("Yes"));
    EXPECT_EQ(mail.m_strPassword, QString());
    EXPECT_EQ(mail.m_strSender, QString());

    EXPECT_EQ(DecodeTemplateSettingFile(QStringLiteral("T")), (TemplateSettingFile{QStringLiteral("T"), {}}));
}

// Every settings file of a domain, planted as a FIFO, a link to a good file
// of its kind or a link to a device: read as unreadable, at once (a FIFO is
// never waited for; the alarm ends a test that waits).
TEST(SettingsReaders, WhatIsNoRegularFileReadsAsUnreadableWithoutWaiting)
{
    ::alarm(20);
    // By default SIGALRM ends the whole process and not just one test, so the alarm is called off
    // at the end for the tests that follow.
    QTemporaryDir dir;
    // Each of the six readers accepts this one template, as the check in the loop shows, so a
    // refusal at a planted path is down to the kind of file and not to its content.
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_TRUE(WriteTemplateSettingFile(good, {QStringLiteral("T"), QStringLiteral("<COLUMN NAMES><mail;>")}));
    struct Reader {
        const char* file;
        std::function<bool(const QString&)> read;
    };
    const Reader readers[] = {
        {"AdsSettingFile", [](const QString& p) { return ReadAdsSettingFile(p).has_value(); }},
        {"AdsCheckinfofile", [](const QString& p) { return ReadNotifierSwitch(p).has_value(); }},
        {"notification file", [](const QString& p) { return ReadNotificationFile(p).has_value(); }},
        {"e-mail account file", [](const QString& p) { return ReadEmailSettingFile(p).has_value(); }},
        {"schedule file", [](const QString& p) { return ReadScheduleSettingFile(p).has_value(); }},
        {"template", [](const QString& p) { return ReadTemplateSettingFile(p).has_value(); }},
    };
    struct Planted {
        const char* what;
        std::function<bool(const QString&)> plant;
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a
    // reader has to find out the kind of file before it reads to the end. The link to the good
    // file shows that a link is refused even where its target is readable.
    const Planted planted[] = {
        {"a FIFO", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
        {"a link to a good file", [&](const QString& p) { return QFile::link(good, p); }},
        {"a link to a device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }},
    };
    int n = 0;
    for (const Reader& r : readers) {
        EXPECT_TRUE(r.read(good)) << r.file;  // each reads a regular file
        for (const Planted& p : planted) {
            // mkfifo and QFile::link both fail on a name already taken, so the counter gives each
            // of the 18 plants a path of its own.
            const QString path = dir.filePath(QStringLiteral("planted%1").arg(++n));
            ASSERT_TRUE(p.plant(path)) << p.what;
            EXPECT_FALSE(r.read(path)) << r.file << " at " << p.what;
        }
    }
    ::alarm(0);
}

TEST(SettingsReaders, TemplatesAreNotReadThroughALink)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(WriteTemplateSettingFile(outside, {QStringLiteral("T"), QStringLiteral("<COLUMN NAMES><mail;>")}));
    const QString planted = dir.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(QFile::link(outside, planted));
    EXPECT_FALSE(ReadTemplateSettingFile(planted).has_value());
    // The same bytes read well by their own path, so the refusal above is due to the link alone.
    EXPECT_TRUE(ReadTemplateSettingFile(outside).has_value());
}

TEST(SettingsPaths, FilesAreFoundIgnoringCaseAndUnsafeNamesHaveNoPath)
{
    QTemporaryDir dir;
    QDir domain(dir.path());
    ASSERT_TRUE(domain.mkpath(QStringLiteral("emailsetting")));
    ASSERT_TRUE(domain.mkpath(QStringLiteral("SCHEDULESETTING")));
    ASSERT_TRUE(domain.mkpath(QStringLiteral("AdsCheckinfo")));
    ASSERT_TRUE(
        PutFileBytes(dir.filePath(QStringLiteral("emailsetting/SELECTEMAILSETTINGFILE")), Utf16LeBytes(u"smtp\n25")));
    ASSERT_TRUE(PutFileBytes(dir.filePath(QStringLiteral("SCHEDULESETTING/Weekly")), Utf16LeBytes(u"Weekly")));
    ASSERT_TRUE(PutFileBytes(dir.filePath(QStringLiteral("AdsCheckinfo/AdsCheckinfoFile")), Utf16LeBytes(u"1")));

    EXPECT_EQ(ReadEmailSettingFile(EmailSettingFilePath(dir.path()))->m_strSmtpServer, QStringLiteral("smtp"));
    // Asked for "WEEKLY", the function returns the path as spelled on disk, "Weekly", so that it
    // can be opened on a file system that tells upper from lower case.
    EXPECT_EQ(ScheduleFilePath(dir.path(), QStringLiteral("WEEKLY")),
              dir.filePath(QStringLiteral("SCHEDULESETTING/Weekly")));
    EXPECT_EQ(ReadNotifierSwitch(NotifierSwitchFilePath(dir.path())), QStringLiteral("1"));
    // A name that is "..", holds a slash of either kind or a line break, or is empty gives an
    // empty path instead of one that leads elsewhere. Callers have to test for the empty path
    // before they use it.
    for (const QString& bad :
         {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("a\nb"), QString()}) {
        EXPECT_TRUE(ScheduleFilePath(dir.path(), bad).isEmpty());
        EXPECT_TRUE(TemplateFilePath(dir.path(), bad).isEmpty());
    }
}

}  // namespace
}  // namespace ok
