/*
 * Compares column lines, name rules, subjects and day texts with fixed expected results. Lines are
 * read through KeysOf, which wraps ParseColumnLine, and written through BuildColumnLine, whose
 * output is compared as a whole string. One table of names runs through the template and the
 * schedule checks alike, so a row shows where the two rules part. The tests share no state and
 * need no order.
 */
#include "common/settingsfiles/ScheduleSettingFile.h"
#include "common/settingsfiles/SettingsNames.h"
#include "common/settingsfiles/TemplateSettingFile.h"

#include <gtest/gtest.h>

namespace ok {
namespace {

using K = AlertColumnKey;

// Drops the text kept beside each key, so a case can list keys alone.
QList<K> KeysOf(const QString& line)
{
    QList<K> keys;
    for (const ColumnLineKey& key : ParseColumnLine(line)) keys << key.key;
    return keys;
}

TEST(ColumnLine, ReadingRule)
{
    struct Case {
        QString line;
        QList<K> keys;
    };
    // Marker and names match in any case, and the last semicolon may be missing. Unknown names and
    // empty parts are skipped but repeats stay, so "mail;;mail;" gives Mail twice. Another marker
    // or a missing angle bracket gives no keys at all.
    const Case cases[] = {
        {"<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiredIn(days);>",
         {K::UserName, K::DistinguishedName, K::Mail, K::PasswordLastSet, K::PasswordExpiredInDays}},
        {"<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiryDate;>",
         {K::UserName, K::DistinguishedName, K::Mail, K::PasswordLastSet, K::PasswordExpiryDate}},
        {"<column names><USERNAME>", {K::UserName}},
        {"<COLUMN NAMES><username;Mail;foo;passwordExpiredIn(days)>", {K::UserName, K::Mail, K::PasswordExpiredInDays}},
        {"<COLUMN NAMES><mail;;mail;>", {K::Mail, K::Mail}},
        {"<COLUMN NAMES><username;", {}},
        {"<Column Names>username;mail;", {}},
        {"<Columns><username;>", {}},
        {"<COLUMN NAMES><>", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(KeysOf(c.line), c.keys) << c.line.toStdString();
    // The text keeps the spelling of the line, not that of the key table.
    EXPECT_EQ(ParseColumnLine("<COLUMN NAMES><MAIL;>").front().text, QStringLiteral("MAIL"));
}

TEST(ColumnLine, EditorLineAndTitles)
{
    // The keys go in shuffled and come out in one fixed order, each name followed by a semicolon.
    EXPECT_EQ(BuildColumnLine({K::PasswordExpiredInDays, K::UserName, K::DistinguishedName, K::Mail,
                               K::PasswordExpiryDate, K::PasswordLastSet}),
              QStringLiteral("<COLUMN NAMES><username;DistinguishedName;mail;passwordLastSet;"
                             "passwordexpirydate;passwordExpiredIn(days);>"));
    const QStringList titles = {
        "Name", "OU Name", "Email Address", "Password Last Set", "Password Expiry Date", "Password Expires In(days)"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(AlertColumns()[i].columnTitle, titles[i]);
    EXPECT_EQ(AlertColumnInfo(K::Mail).displayName, QStringLiteral("Mail"));
}

TEST(SettingsNames, TemplateAndScheduleNameRules)
{
    struct Case {
        QString name;
        bool templateForbidden, templateUnsafe, scheduleForbidden, scheduleUnsafe;
    };
    // Neither check covers the other, so a caller needs both: "a\nb" holds no forbidden character
    // yet is unsafe. A dot is forbidden in every schedule name, while a template refuses just "."
    // and ".." as unsafe. The backtick is unsafe for schedules alone.
    const Case cases[] = {
        {"Monthly report", false, false, false, false},
        {"v1.2", false, false, true, false},
        {".", false, true, true, false},
        {"..", false, true, true, false},
        {"a/b", true, false, true, false},
        {"a\\b", true, false, true, false},
        {"a*b", true, false, true, false},
        {"a|b", true, false, true, false},
        {"a:b", true, false, true, false},
        {"a?b", true, false, true, false},
        {"a\"b", true, false, true, false},
        {"a<b>", true, false, true, false},
        {"a\nb", false, true, false, true},
        {"a\tb", false, true, false, true},
        {"a`b", false, false, false, true},
    };
    for (const Case& c : cases) {
        const std::string what = c.name.toStdString();
        EXPECT_EQ(TemplateNameHasForbiddenCharacter(c.name), c.templateForbidden) << what;
        EXPECT_EQ(TemplateNameIsUnsafe(c.name), c.templateUnsafe) << what;
        EXPECT_EQ(ScheduleNameHasForbiddenCharacter(c.name), c.scheduleForbidden) << what;
        EXPECT_EQ(ScheduleNameIsUnsafe(c.name), c.scheduleUnsafe) << what;
    }
    EXPECT_FALSE(TemplateNameIsTooLong(QString(100, QChar(u'x'))));
    EXPECT_TRUE(TemplateNameIsTooLong(QString(101, QChar(u'x'))));
    EXPECT_FALSE(ScheduleNameIsTooLong(QString(100, QChar(u'x'))));
    EXPECT_TRUE(ScheduleNameIsTooLong(QString(101, QChar(u'x'))));
    EXPECT_EQ(kScheduleNameCharactersMessage,
              QStringLiteral("Schedule name can not contain any of the following Characters :\n"
                             "  .\\/:*?<>|\""));
    // A line break would end the Subject header and turn the rest into a header of its own.
    EXPECT_FALSE(IsValidSubject(QStringLiteral("Report\r\nBcc: x@y.z")));
    EXPECT_TRUE(IsValidSubject(QString::fromUtf16(u"R\u00E9sum\u00E9 report")));
}

TEST(DayTexts, ChoicesAndRanges)
{
    QString custom;
    // The custom text comes back as written, leading zeros included.
    EXPECT_EQ(DayChoiceIndex(QStringLiteral("Custom 007"), &custom), 5);
    EXPECT_EQ(custom, QStringLiteral("007"));
    EXPECT_EQ(DayChoiceIndex(QStringLiteral("All")), 4);
    // A bare number is no choice here, although DayRangeCount reads "7" as 7.
    EXPECT_EQ(DayChoiceIndex(QStringLiteral("45")), -1);
    EXPECT_EQ(DayTextFromChoice(4, QString()), QStringLiteral("All"));
    EXPECT_EQ(DayRangeCount(QStringLiteral("Custom 45")), 45);
    EXPECT_EQ(DayRangeCount(QStringLiteral("7")), 7);
    EXPECT_EQ(DayRangeCount(QStringLiteral("abc")), 0);
    // "All" has no count, which differs from the 0 that an unreadable text gives.
    EXPECT_FALSE(DayRangeCount(QStringLiteral("All")).has_value());
}

}  // namespace
}  // namespace ok
