// Golden bytes of every settings file, and write -> read -> write identity.

#include "GoldenBytes.h"
#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/EmailSettingFile.h"
#include "common/settingsfiles/NotificationFile.h"
#include "common/settingsfiles/ScheduleEntry.h"
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "common/settingsfiles/TemplateSettingFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace ok {
namespace {

// Pins the byte-exact form of the settings files: UTF-16LE text in lines parted by a single line
// feed. Most tests build a record and hand it with its expected text to ExpectGoldenRoundTrip,
// which checks the writer, the reader and their agreement in one pass. The others look at byte
// ranges, file permissions and writes that must be refused. The test framework builds a new
// fixture for each test, so each has its own temporary directory, deleted afterwards, and can
// reuse file names.
class SettingsFileBytes : public ::testing::Test {
protected:
    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

// Writes RECORD, compares the bytes with GOLDEN, reads it back and writes it
// again: the second file must be byte-identical.
template <typename Record, typename Writer, typename Reader>
void ExpectGoldenRoundTrip(const QString& path, const Record& record, const QByteArray& golden, Writer write,
                           Reader read)
{
    QString error;
    // A failed ASSERT returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(write(path, record, &error)) << error.toStdString();
    EXPECT_EQ(FileBytes(path), golden);
    const auto back = read(path);
    ASSERT_TRUE(back.has_value());
    // The record must already be in the form the reader yields. A value the writer changes on the
    // way, such as an empty description stored as "-", fails here although both files have equal
    // bytes.
    EXPECT_EQ(*back, record);
    // Were the first file written over instead, a write that did nothing yet returned true would
    // leave the expected bytes in place and pass.
    const QString again = path + QStringLiteral(".again");
    ASSERT_TRUE(write(again, *back, &error)) << error.toStdString();
    EXPECT_EQ(FileBytes(again), golden);
}

TEST_F(SettingsFileBytes, EmailSettingFileHasSevenLinesAndNoFinalLineFeed)
{
    EmailSettingFile account;
    account.m_strSmtpServer = QStringLiteral("smtp.example.org");
    account.m_strPort = QStringLiteral("587");
    account.m_strAuthentication = QStringLiteral("No");
    // The empty user name and password keep their lines, 4 and 5. QString() is null, and Qt
    // compares null and empty strings as equal, so the record check holds whichever of the two the
    // reader returns.
    account.m_strUserName = QString();
    account.m_strPassword = QString();
    account.m_strSSL = QStringLiteral("Yes");
    account.m_strSender = QStringLiteral("alerts@example.org");
    ExpectGoldenRoundTrip(PathOf("selectEmailsettingfile"), account,
                          Utf16LeBytes(u"smtp.example.org\n587\nNo\n\n\nYes\nalerts@example.org"),
                          WriteEmailSettingFile, ReadEmailSettingFile);
    EXPECT_FALSE(account.RequiresAuthentication());
    EXPECT_TRUE(account.UsesSsl());
    EXPECT_EQ(account.Port(), 587);
}

TEST_F(SettingsFileBytes, EmailSettingFileKeepsStoredPasswordUnitsAndIsOwnerOnly)
{
    EmailSettingFile account;
    account.m_strAuthentication = QStringLiteral("Yes");
    account.m_strPassword = QStringLiteral("XEf");  // stored reversed, each unit XOR 0xA7 sign-extended
    const QString path = PathOf("acct");
    ASSERT_TRUE(WriteEmailSettingFile(path, account));
    const QByteArray bytes = FileBytes(path);
    // Offset 14 is seven units of two bytes: line feeds after the empty server and port, "Yes"
    // with its line feed, and the line feed after the empty user name. Reversed, "XEf" is f, E, X:
    // 0x66 XOR 0xA7 is 0xC1, 0x45 gives 0xE2 and 0x58 gives 0xFF. Sign extension makes them
    // 0xFFC1, 0xFFE2 and 0xFFFF, stored low byte first.
    EXPECT_EQ(bytes.mid(14, 6), QByteArray::fromHex("c1ffe2ffffff"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_EQ(ReadEmailSettingFile(path)->m_strPassword, account.m_strPassword);
}

TEST_F(SettingsFileBytes, AdsSettingFileHasFourLinesAndNoFinalLineFeed)
{
    const DomainConnectionSettings account{QStringLiteral("SALES"), QStringLiteral("SALES\\admin"),
                                           QStringLiteral("XEf"), QStringLiteral("dc1.sales.lan")};
    ExpectGoldenRoundTrip(PathOf("AdsSettingFile"), account,
                          Utf16LeBytes(u"SALES\nSALES\\admin\n\uFFC1\uFFE2\uFFFF\ndc1.sales.lan"), WriteAdsSettingFile,
                          ReadAdsSettingFile);

    DomainConnectionSettings lower = account;
    lower.domain = QStringLiteral("sales");
    lower.password.clear();
    EXPECT_EQ(EncodeAdsSettingFile(lower), QStringLiteral("SALES\nSALES\\admin\n\ndc1.sales.lan"));
}

// Only U+0001..U+007F come back from the stored form; some others even become
// LF (low byte 0xAD), CR (0xAA) or NUL (0xA7) and would split the file.
TEST_F(SettingsFileBytes, PasswordsThatDoNotSurviveScramblingAreRefusedAndNothingChanges)
{
    const auto writeAds = [](const QString& path, const QString& password, QString* error) {
        return WriteAdsSettingFile(path, {"SALES", "admin", password, "dc1"}, error);
    };
    const auto writeEmail = [](const QString& path, const QString& password, QString* error) {
        EmailSettingFile account;
        account.m_strPassword = password;
        return WriteEmailSettingFile(path, account, error);
    };
    // The XOR turns the low byte 0xAD into 0x0A, 0xAA into 0x0D and 0xA7 into 0. U+03AD and U+30AD
    // also have the low byte 0xAD, so a check for U+00AD alone would miss them. In the last entry
    // 0xE9 gives 0x4E, which splits nothing but still does not come back.
    const char16_t* const passwords[] = {u"a\u00ADb", u"\u00AAx", u"\u00A7", u"\u03AD", u"\u30AD", u"caf\u00E9"};
    for (const char16_t* password : passwords) {
        const QString clear = QString::fromUtf16(password);
        SCOPED_TRACE(clear.toStdString());
        // Two lambdas have two types; std::function gives the braced list one element type to loop
        // over.
        for (const auto& write : {std::function(writeAds), std::function(writeEmail)}) {
            const QString existing = PathOf("existing");
            const QString fresh = PathOf("fresh");
            ASSERT_TRUE(PutFileBytes(existing, Utf16LeBytes(u"kept")));
            QString error;
            EXPECT_FALSE(write(existing, clear, &error));
            EXPECT_TRUE(error.contains(QStringLiteral("U+0001..U+007F"))) << error.toStdString();
            EXPECT_EQ(FileBytes(existing), Utf16LeBytes(u"kept"));
            // The null pointer shows that a caller may do without the message even when the write
            // fails.
            EXPECT_FALSE(write(fresh, clear, nullptr));
            EXPECT_FALSE(QFileInfo::exists(fresh));
        }
    }
}

// Sample for rule type "1", which uses the first, second and last days. The days of the other rule
// types stay empty, as they have no line under this rule and could not come back from the file.
NotificationFile SampleNotification()
{
    NotificationFile n;
    n.m_strAlertHour = QStringLiteral("10");
    n.m_strAlertMinute = QStringLiteral("05");
    n.m_strNotifyAdmin = QStringLiteral("Yes");
    n.m_strCustomFlag = QStringLiteral("Customtrue");
    n.m_strCustomDays = QStringLiteral("45");
    n.m_strAdminAddresses = QStringLiteral("a@x.com; b@x.com");
    n.m_strUserText = QStringLiteral("Thank You !\r\nThis Mail is from Ostrik Kestrana.");
    n.m_strTemplateName = QStringLiteral("SampleTemplate1");
    n.m_strNotifyUsers = QStringLiteral("Yes");
    n.m_strRuleType = QStringLiteral("1");
    n.m_strFirstDays = QStringLiteral("14");
    n.m_strSecondDays = QStringLiteral("7");
    n.m_strLastDays = QStringLiteral("3");
    return n;
}

TEST_F(SettingsFileBytes, NotificationFileWithAllTail)
{
    const NotificationFile n = SampleNotification();
    ExpectGoldenRoundTrip(PathOf("NotificationFile"), n,
                          Utf16LeBytes(u"10\n05\nYes\nCustomtrue\n45\na@x.com; b@x.com\n"
                                       u"Thank You !<br>This Mail is from Ostrik Kestrana.\nSampleTemplate1\nYes\n1\n"
                                       u"14\n7\n3\nAll"),
                          WriteNotificationFile, ReadNotificationFile);
}

TEST_F(SettingsFileBytes, NotificationFileWithSelectedTailAndOneRuleLine)
{
    NotificationFile n = SampleNotification();
    // Rule "2" has a single day line. The first, second and last days must be cleared: they would
    // not be written, would read back empty and would break the record check.
    n.m_strRuleType = QStringLiteral("2");
    n.m_strFirstDays.clear();
    n.m_strSecondDays.clear();
    n.m_strLastDays.clear();
    n.m_strOnlyWhenDays = QStringLiteral("1");
    // The two lists pair up by position. Each pair becomes a block of four lines, "<", name,
    // distinguished name and ">", and unlike "All" this tail ends with a line feed.
    n.m_ouScope = OuScope::Selected({QStringLiteral("Sales"), QStringLiteral("HR")},
                                    {QStringLiteral("OU=Sales,DC=ex,DC=org"), QStringLiteral("OU=HR,DC=ex,DC=org")});
    ExpectGoldenRoundTrip(
        PathOf("NotificationFile"), n,
        Utf16LeBytes(u"10\n05\nYes\nCustomtrue\n45\na@x.com; b@x.com\n"
                     u"Thank You !<br>This Mail is from Ostrik Kestrana.\nSampleTemplate1\nYes\n2\n1\n"
                     u"[SELECTED]\n<\nSales\nOU=Sales,DC=ex,DC=org\n>\n<\nHR\nOU=HR,DC=ex,DC=org\n>\n"),
        WriteNotificationFile, ReadNotificationFile);
    EXPECT_EQ(n.m_ouScope.OuText(), QStringLiteral("Sales;HR"));
}

TEST_F(SettingsFileBytes, NotifierSwitchIsOneCharacterWithoutLineFeed)
{
    const QString path = PathOf("AdsCheckinfofile");
    ASSERT_TRUE(WriteNotifierSwitch(path, true));
    EXPECT_EQ(FileBytes(path), QByteArray::fromHex("3100"));
    ASSERT_TRUE(WriteNotifierSwitch(path, false));
    EXPECT_EQ(FileBytes(path), QByteArray::fromHex("3000"));
    EXPECT_EQ(ReadNotifierSwitch(path), QStringLiteral("0"));
    EXPECT_FALSE(ReadNotifierSwitch(PathOf("missing")).has_value());
}

TEST_F(SettingsFileBytes, TemplateFilesOfTheEditorAndTheDefaults)
{
    // The keys are given in the opposite order to the expected text: BuildColumnLine sets the
    // order itself, and it puts a semicolon after each name, the last included.
    TemplateSettingFile edited{QStringLiteral("Mine"), BuildColumnLine({AlertColumnKey::PasswordExpiredInDays,
                                                                        AlertColumnKey::DistinguishedName})};
    ExpectGoldenRoundTrip(PathOf("Mine"), edited,
                          Utf16LeBytes(u"Mine\n<COLUMN NAMES><DistinguishedName;passwordExpiredIn(days);>"),
                          WriteTemplateSettingFile, ReadTemplateSettingFile);

    const TemplateSettingFile sample{QStringLiteral("SampleTemplate1"),
                                     QStringLiteral("<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;"
                                                    "PasswordExpiredIn(days);>")};
    ExpectGoldenRoundTrip(PathOf("SampleTemplate1"), sample,
                          Utf16LeBytes(u"SampleTemplate1\n<COLUMN NAMES><username;DistinguishedName;mail;"
                                       u"PasswordLastSet;PasswordExpiredIn(days);>"),
                          WriteTemplateSettingFile, ReadTemplateSettingFile);
}

// The twenty-line example: two kinds (one custom), CSV and HTML, two entries,
// the whole domain.
ScheduleSettingFile TwentyLineSchedule()
{
    ScheduleSettingFile s;
    s.m_strScheduleName = QStringLiteral("Weekly audit");
    s.m_strDescription = QString();  // written as "-"
    s.Choose(ReportKind::RecentLogonFailures, QStringLiteral("7"));
    s.Choose(ReportKind::SoonToExpire, DayTextFromChoice(5, QStringLiteral("45")));
    s.m_bCSV = true;
    s.m_bHTML = true;
    s.m_strSubject = QStringLiteral("Password report");
    s.m_strRecipients = QStringLiteral("a@x.com; b@x.com");
    // Dates are written day/month/year without leading zeros, times with them: 5 March 2014 at
    // 9:30 gives "5/3/2014" and "09:30". The second field holds the days, "1,15", or "-" for the
    // daily entry.
    s.m_arrEntries = {
        EntryLine::Make(ScheduleType::Daily, 9, 30, QDate(2014, 3, 5)).ToString(),
        EntryLine::Make(ScheduleType::Monthly, 18, 0, QDate(2014, 4, 1), QStringLiteral("1,15")).ToString()};
    return s;
}

TEST_F(SettingsFileBytes, ScheduleFileTwentyLineExample)
{
    ScheduleSettingFile s = TwentyLineSchedule();
    const QByteArray golden = Utf16LeBytes(
        u"Weekly audit\n-\nRecent Logon Failures Report\n7\n\n\n\n\nSoon To Expire Users Report\n"
        u"Custom 45\nCSV\n\nHTML\nPassword report\na@x.com; b@x.com\n<\n"
        u"Daily;-;09:30;5/3/2014;-\nMonthly;1,15;18:00;1/4/2014;every\n>\nAll");
    QString error;
    const QString path = PathOf("Weekly audit");
    ASSERT_TRUE(WriteScheduleSettingFile(path, s, &error)) << error.toStdString();
    EXPECT_EQ(FileBytes(path), golden);
    // The length 2 is needed because the pattern ends in a NUL, which a plain C string would drop.
    EXPECT_EQ(golden.count(QByteArray("\n\0", 2)), 19);  // twenty lines
    // The empty description was stored as "-" and is read back as "-", so the record check can
    // hold only with this value set; the bytes are the same either way.
    s.m_strDescription = QStringLiteral("-");
    ExpectGoldenRoundTrip(path, s, golden, WriteScheduleSettingFile, ReadScheduleSettingFile);
}

TEST_F(SettingsFileBytes, ScheduleFileSelectedTailAndKindsWithoutDayLines)
{
    ScheduleSettingFile s;
    s.m_strScheduleName = QStringLiteral("Logon");
    s.m_strDescription = QStringLiteral("Monday check");
    // This kind has no range, so Choose drops the day text. Were it written, each line after the
    // title would move down by one and be read as something else.
    s.Choose(ReportKind::ChangeAtNextLogon, QStringLiteral("no day line for this kind"));
    s.m_bPDF = true;
    s.m_arrEntries = {QStringLiteral("Weekly;Mon,Fri;07:00;1/4/2014;-")};
    s.m_ouScope = OuScope::Selected({QStringLiteral("Sales")}, {QStringLiteral("OU=Sales,DC=x")});
    EXPECT_TRUE(s.Report(ReportKind::ChangeAtNextLogon).m_strDays.isEmpty());
    ExpectGoldenRoundTrip(PathOf("Logon"), s,
                          Utf16LeBytes(u"Logon\nMonday check\n\n\n\nPassword Change At Next Logon Users Report\n\n\n"
                                       u"\nPDF\n\n\n\n<\nWeekly;Mon,Fri;07:00;1/4/2014;-\n>\n"
                                       u"[SELECTED]\n<\nSales\nOU=Sales,DC=x\n>\n"),
                          WriteScheduleSettingFile, ReadScheduleSettingFile);

    // A selection of no OUs must stay a selection: the file ends after "[SELECTED]" and its line
    // feed and does not fall back to "All", the whole domain.
    s.m_ouScope = OuScope::Selected({}, {});
    const QString path = PathOf("NoBlocks");
    ASSERT_TRUE(WriteScheduleSettingFile(path, s));
    EXPECT_TRUE(FileBytes(path).endsWith(Utf16LeBytes(u">\n[SELECTED]\n")));
    EXPECT_EQ(ReadScheduleSettingFile(path)->m_ouScope.OuText(), QString());
}

}  // namespace
}  // namespace ok
