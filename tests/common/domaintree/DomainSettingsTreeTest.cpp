/*
 * Builds domain settings trees in temporary folders and checks the exact bytes written, what the
 * reader gives back, and that refused names or passwords leave nothing on disk. Most tests create
 * a tree from the same sample account, change one field where needed, and then look at the folder
 * directly instead of relying on the returned result alone. The last test needs root: it sets the
 * process-wide owner for new files, has the tree written, and forks a child that gives up root to
 * prove that the other account can open each file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/domaintree/DomainSettingsTree.h"
#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/NotificationFile.h"
#include "platform/SafeFiles.h"
#include "platform/Utf16LineFile.h"

#include <QDirIterator>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ok {
namespace {

// A file that cannot be opened yields a marker text, so a failed comparison tells a missing file
// from an empty one.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

QByteArray Utf16(const char* latin1) { return Utf16LineFile::Encode(QString::fromLatin1(latin1)); }

// The domain is in lower case on purpose: the folder keeps that spelling (info/sales), while the
// first line of the settings file is expected as SALES.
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
    EXPECT_EQ(QDir(d).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("AdsCheckinfo"), QStringLiteral("AdsSetting"), QStringLiteral("AlertSetting"),
                           QStringLiteral("EmailSetting"), QStringLiteral("ScheduleSetting"),
                           QStringLiteral("TemplateSetting")}));
    // The length is given because the zero byte would otherwise end the literal: the file is the
    // one character 1 in two bytes, with no line feed after it.
    EXPECT_EQ(Bytes(d + QStringLiteral("/AdsCheckinfo/AdsCheckinfofile")), QByteArray("1\0", 2));
    // Four lines in fixed order: upper-case domain, user, scrambled password, server. The last has
    // no line feed, and since the comparison is on bytes, an added one would fail here.
    EXPECT_EQ(Bytes(d + QStringLiteral("/AdsSetting/AdsSettingFile")),
              Utf16("SALES\nSALES\\admin\n") + Utf16LineFile::Encode(ScramblePassword(QStringLiteral("Secret1"))) +
                  Utf16("\ndc1.sales.lan"));
    EXPECT_EQ(Bytes(d + QStringLiteral("/TemplateSetting/SampleTemplate1")),
              Utf16("SampleTemplate1\n<COLUMN "
                    "NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiredIn(days);>"));
    EXPECT_EQ(
        Bytes(d + QStringLiteral("/TemplateSetting/SampleTemplate2")),
        Utf16("SampleTemplate2\n<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiryDate;>"));
    EXPECT_EQ(QFileInfo(d).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    QString domain, user, password, server;
    // The name is passed padded with blanks and in upper case, yet it must lead to the folder
    // info/sales. The password comes back in clear although the file holds it scrambled.
    ASSERT_TRUE(ReadActiveDomainSettings(dir.path(), QStringLiteral("SALES     "), &domain, &user, &password, &server));
    EXPECT_EQ(domain, QStringLiteral("SALES"));
    EXPECT_EQ(user, QStringLiteral("SALES\\admin"));
    EXPECT_EQ(password, QStringLiteral("Secret1"));
    EXPECT_EQ(server, QStringLiteral("dc1.sales.lan"));
}

TEST(DomainSettingsTree, RefusesAnExistingDomainInAnyCase)
{
    QTemporaryDir dir;
    ASSERT_EQ(CreateDomainSettingsTree(dir.path(), Sales()).result, CreateDomainResult::Created);
    DomainConnectionSettings upper = Sales();
    upper.domain = QStringLiteral("SALES");
    const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), upper);
    EXPECT_EQ(outcome.result, CreateDomainResult::AlreadyExists);
    EXPECT_EQ(outcome.message, QStringLiteral("SALES\nDomain already exists in software."));
    // One folder means the second spelling did not get its own directory beside the first, which a
    // case-sensitive file system would allow.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("info"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST(DomainSettingsTree, RefusesNamesThatAreNotOneSafeFolderName)
{
    // Empty, the parent folder, a path with a separator, and a name with a line feed, which would
    // also add a line to the settings file. Each name gets a fresh folder, so the emptiness check
    // below speaks for that name alone.
    for (const QString& name : {QString(), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("x\ny")}) {
        QTemporaryDir dir;
        DomainConnectionSettings account = Sales();
        account.domain = name;
        const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), account);
        EXPECT_EQ(outcome.result, CreateDomainResult::InvalidName) << name.toStdString();
        EXPECT_FALSE(outcome.message.isEmpty());
        // Not even the info folder may be left behind by a refused name.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
}

// U+00AD would be stored as a line feed and split the password line.
TEST(DomainSettingsTree, RefusesAPasswordThatCannotBeStoredAndCreatesNothing)
{
    QTemporaryDir dir;
    DomainConnectionSettings account = Sales();
    // The escape takes exactly four hex digits, so the c after 00AD stays a letter of the
    // password.
    account.password = QString::fromUtf16(u"Se\u00ADcret1");
    const CreateDomainOutcome outcome = CreateDomainSettingsTree(dir.path(), account);
    EXPECT_EQ(outcome.result, CreateDomainResult::InvalidPassword);
    // The message has to name the accepted range; U+00AD lies above its end, U+007F.
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("U+0001..U+007F"))) << outcome.message.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DomainSettingsTree, ReaderLeavesOutputsUntouchedWithoutFile)
{
    QTemporaryDir dir;
    // The outputs start with a known text, so that a write on the failure path shows up below.
    QString domain = QStringLiteral("keep"), user = QStringLiteral("keep"), password = QStringLiteral("keep"),
            server = QStringLiteral("keep");
    EXPECT_FALSE(ReadActiveDomainSettings(dir.path(), QStringLiteral("NONE     "), &domain, &user, &password, &server));
    EXPECT_EQ(domain + user + password + server, QStringLiteral("keepkeepkeepkeep"));
    // Short file: missing lines read as empty.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("info/hr/AdsSetting"))));
    ASSERT_TRUE(Utf16LineFile::WriteText(dir.filePath(QStringLiteral("info/hr/AdsSetting/AdsSettingFile")),
                                         QStringLiteral("HR\nadmin")));
    // The file has two lines, so the call still succeeds, and password and server change from
    // "keep" to empty instead of holding on to their old values.
    ASSERT_TRUE(ReadActiveDomainSettings(dir.path(), QStringLiteral("HR     "), &domain, &user, &password, &server));
    EXPECT_EQ(domain, QStringLiteral("HR"));
    EXPECT_EQ(user, QStringLiteral("admin"));
    EXPECT_EQ(password, QString());
    EXPECT_EQ(server, QString());
}

// Root's console with the system unit: what it writes under the data root
// is the service user's as soon as it is written. A stand-in account (an
// unused uid and gid, no entry in the user database needed) reads and
// writes every file, as the scheduler must.
TEST(DomainSettingsTree, TheServiceUserOwnsAndReadsWhatRootsConsoleWrites)
{
    // Giving files to another account and switching to it both need root, so other users skip the
    // test.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    uid_t uid = 61234;
    while (::getpwuid(uid) != nullptr || ::getgrgid(uid) != nullptr) ++uid;
    // The loop stops at a number free both as user and as group, so one value serves for both ids.
    const FileOwner standIn{uid, static_cast<gid_t>(uid)};

    QTemporaryDir top;
    ASSERT_TRUE(QFile::setPermissions(
        top.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ExeOther));
    const QString dataRoot = top.filePath(QStringLiteral("data"));
    ASSERT_EQ(::mkdir(QFile::encodeName(dataRoot).constData(), 0700), 0);
    // The data root is made by a plain mkdir before the owner is set, so it has to be handed over
    // by hand.
    ASSERT_EQ(::chown(QFile::encodeName(dataRoot).constData(), standIn.uid, standIn.gid), 0);
    ::setenv("OSTRIK_DATA_DIR", QFile::encodeName(dataRoot).constData(), 1);
    SetNewFileOwner(standIn);
    // A failed ASSERT returns from the test at once. The destructor still runs then, so neither
    // the process-wide owner nor the environment variable leaks into later tests.
    struct Restore {
        ~Restore()
        {
            SetNewFileOwner(std::nullopt);
            ::unsetenv("OSTRIK_DATA_DIR");
        }
    } restore;

    ASSERT_EQ(CreateDomainSettingsTree(dataRoot, Sales()).result, CreateDomainResult::Created);
    const QString domainFolder = DomainSettingsFolder(dataRoot, QStringLiteral("SALES"));
    // The tree already holds this file, so this checks that owner and mode are also right after a
    // second write.
    ASSERT_TRUE(WriteNotifierSwitch(NotifierSwitchFilePath(domainFolder), false));  // a rewrite
    const QString outside = top.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(Utf16LineFile::WriteText(outside, QStringLiteral("x")));

    QStringList files;
    // Hidden entries are included, so a leftover dot file would be checked too and would raise the
    // file count below.
    QDirIterator it(dataRoot, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        // With lstat a symbolic link is judged by itself and not by its target.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, standIn.uid) << path.toStdString();
        EXPECT_EQ(info.st_gid, standIn.gid) << path.toStdString();
        EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? 0700u : 0600u) << path.toStdString();
        if (S_ISREG(info.st_mode)) files << path;
    }
    EXPECT_EQ(files.size(), 4);  // the switch, the account and the two templates
    struct stat outsideInfo {};
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &outsideInfo), 0);
    EXPECT_EQ(outsideInfo.st_uid, 0u);  // only what lies below the data root

    // Root passes permission checks regardless of mode, so the files must be opened by a process
    // without root. A child does it because the switch cannot be undone, and it leaves through
    // _exit so that it never runs on into the test runner.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The order matters: after setuid the process may no longer change its groups or group id.
        // Exit code 100 stays clear of the per-file codes, which run from 1 to 4 with the four
        // files expected.
        if (::setgroups(0, nullptr) != 0 || ::setgid(standIn.gid) != 0 || ::setuid(standIn.uid) != 0) ::_exit(100);
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray native = QFile::encodeName(files.at(i));
            // Opening for reading and appending asks for both permissions without changing the
            // content.
            const int fd = ::open(native.constData(), O_RDWR | O_APPEND);
            char byte = 0;
            // The exit code carries the position of the failing file plus one, because 0 means
            // success. An empty file fails as well, since one byte must be read.
            if (fd < 0 || ::read(fd, &byte, 1) != 1) ::_exit(1 + i);
            ::close(fd);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    // The exit code has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    // Code 2, for example, names files.at(1); a code beyond the list, such as 100, means the
    // switch of account failed.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the stand-in could not open "
                                      << (WEXITSTATUS(status) > 0 && WEXITSTATUS(status) <= files.size()
                                              ? files.at(WEXITSTATUS(status) - 1).toStdString()
                                              : std::string("(could not become the stand-in)"));
}

}  // namespace
}  // namespace ok
