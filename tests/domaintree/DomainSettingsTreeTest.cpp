/*
 * Checks that creating a domain's settings writes the expected folders and files under
 * info/<domain>, and that the reader gets the same connection settings back. The tests work in
 * temporary folders passed as the root, so no real settings are touched. File contents are
 * compared as raw bytes, which also catches a stray newline or a wrong line order. The refusal
 * tests look at the disk as well as at the result code, since a refused domain must leave nothing
 * new behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/domaintree/DomainSettingsTree.h"
#include "common/domaintree/PasswordScrambler.h"
#include "platform/Utf16LineFile.h"

namespace ok {
namespace {

// The "<missing>" marker keeps a file that cannot be opened distinct from an empty one, and it
// shows up in the failure text.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

// Expected contents go through the same Utf16LineFile::Encode that other code uses, so these
// comparisons fix the text and line order rather than the encoding itself.
QByteArray Utf16(const char* latin1) { return Utf16LineFile::Encode(QString::fromLatin1(latin1)); }

DomainConnectionSettings Sales()
{
    return {QStringLiteral("sales"), QStringLiteral("SALES\\admin"), QStringLiteral("Secret1"),
            QStringLiteral("dc1.sales.lan")};
}

TEST(DomainSettingsTree, CreatesTheTreeWithExactFiles)
{
    QTemporaryDir dir;
    const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), Sales());
    ASSERT_EQ(outcome.result, CreateDomainResult::Created) << outcome.message.toStdString();

    const QString d = dir.filePath(QStringLiteral("info/sales"));
    // The exact list is compared, so an additional folder fails the test just as a missing one
    // does.
    EXPECT_EQ(QDir(d).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("AdsCheckinfo"), QStringLiteral("AdsSetting"), QStringLiteral("AlertSetting"),
                           QStringLiteral("EmailSetting"), QStringLiteral("ScheduleSetting"),
                           QStringLiteral("TemplateSetting")}));
    // The length 2 is needed because the literal contains a zero byte: the file holds the single
    // UTF-16 little-endian character "1" (31 00), with no byte order mark and no newline.
    EXPECT_EQ(Bytes(d + QStringLiteral("/AdsCheckinfo/AdsCheckinfofile")), QByteArray("1\0", 2));
    // Four lines in a fixed order: domain, user, scrambled password, server. The domain line is
    // upper case although the folder is named "sales", and no newline follows the server.
    EXPECT_EQ(Bytes(d + QStringLiteral("/AdsSetting/AdsSettingFile")),
              Utf16("SALES\nSALES\\admin\n") + Utf16LineFile::Encode(ScramblePassword(QStringLiteral("Secret1"))) +
                  Utf16("\ndc1.sales.lan"));
    EXPECT_EQ(Bytes(d + QStringLiteral("/TemplateSetting/SampleTemplate1")),
              Utf16("SampleTemplate1\n<COLUMN "
                    "NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiredIn(days);>"));
    EXPECT_EQ(
        Bytes(d + QStringLiteral("/TemplateSetting/SampleTemplate2")),
        Utf16("SampleTemplate2\n<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiryDate;>"));
    // Neither the group nor others may read the folder, which holds the stored password.
    EXPECT_EQ(QFileInfo(d).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    QString domain, user, password, server;
    // The padded upper-case name must still find info/sales, so trailing spaces and case do not
    // count. The password comes back in clear form.
    ASSERT_TRUE(ReadActiveDomainSettings(dir.path(), QStringLiteral("SALES     "), &domain, &user, &password, &server));
    EXPECT_EQ(domain, QStringLiteral("SALES"));
    EXPECT_EQ(user, QStringLiteral("SALES\\admin"));
    EXPECT_EQ(password, QStringLiteral("Secret1"));
    EXPECT_EQ(server, QStringLiteral("dc1.sales.lan"));
}

// Existing folders are matched without regard to case: "SALES" collides with "sales". The final
// count of 1 shows that no second folder was made beside the first.
TEST(DomainSettingsTree, RefusesAnExistingDomainInAnyCase)
{
    QTemporaryDir dir;
    ASSERT_EQ(CreateDomainSettingsTree(dir.path(), Sales()).result, CreateDomainResult::Created);
    DomainConnectionSettings upper = Sales();
    upper.domain = QStringLiteral("SALES");
    const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), upper);
    EXPECT_EQ(outcome.result, CreateDomainResult::AlreadyExists);
    EXPECT_EQ(outcome.message, QStringLiteral("SALES\nDomain already exists in software."));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("info"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST(DomainSettingsTree, RefusesNamesThatAreNotOneSafeFolderName)
{
    // An empty name, the parent folder, a path separator and a line break are each refused before
    // anything is written; not even the info folder may appear.
    for (const QString& name : {QString(), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("x\ny")}) {
        QTemporaryDir dir;
        DomainConnectionSettings account = Sales();
        account.domain = name;
        const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), account);
        EXPECT_EQ(outcome.result, CreateDomainResult::InvalidName) << name.toStdString();
        EXPECT_FALSE(outcome.message.isEmpty());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// U+00AD would be stored as a line feed and split the password line.
TEST(DomainSettingsTree, RefusesAPasswordThatCannotBeStoredAndCreatesNothing)
{
    QTemporaryDir dir;
    DomainConnectionSettings account = Sales();
    account.password = QString::fromUtf16(u"Se\u00ADcret1");
    const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), account);
    EXPECT_EQ(outcome.result, CreateDomainResult::InvalidPassword);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("U+0001..U+007F"))) << outcome.message.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// A missing file and a short file are handled differently: without a file all four outputs keep
// the caller's values, while a file that exists overwrites all four.
TEST(DomainSettingsTree, ReaderLeavesOutputsUntouchedWithoutFile)
{
    QTemporaryDir dir;
    QString domain = QStringLiteral("keep"), user = QStringLiteral("keep"), password = QStringLiteral("keep"),
            server = QStringLiteral("keep");
    EXPECT_FALSE(ReadActiveDomainSettings(dir.path(), QStringLiteral("NONE     "), &domain, &user, &password, &server));
    EXPECT_EQ(domain + user + password + server, QStringLiteral("keepkeepkeepkeep"));
    // Short file: missing lines read as empty.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("info/hr/AdsSetting"))));
    // Only the domain and user lines are written, so the password and server outputs must change
    // from "keep" to empty.
    ASSERT_TRUE(Utf16LineFile::WriteText(dir.filePath(QStringLiteral("info/hr/AdsSetting/AdsSettingFile")),
                                         QStringLiteral("HR\nadmin")));
    ASSERT_TRUE(ReadActiveDomainSettings(dir.path(), QStringLiteral("HR     "), &domain, &user, &password, &server));
    EXPECT_EQ(domain, QStringLiteral("HR"));
    EXPECT_EQ(user, QStringLiteral("admin"));
    EXPECT_EQ(password, QString());
    EXPECT_EQ(server, QString());
}

}  // namespace
}  // namespace ok
