#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "platform/SafeFiles.h"
#include "platform/Utf16LineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// readdir fails with EIO once this many entries were given (-1: never).
std::atomic<int> g_readdirFailsAfter{-1};
}  // namespace

extern "C" dirent* readdir(DIR* dir)
{
    using Readdir = dirent* (*)(DIR*);
    static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    if (g_readdirFailsAfter == 0) {
        errno = EIO;
        return nullptr;
    }
    if (g_readdirFailsAfter > 0) --g_readdirFailsAfter;
    return real(dir);
}

namespace ok {
namespace {

// Points the data root at a folder for one test.
class ScopedDataRoot {
public:
    explicit ScopedDataRoot(const QString& root)
    {
        ::setenv("OSTRIK_DATA_DIR", QFile::encodeName(root).constData(), 1);
    }
    ~ScopedDataRoot() { ::unsetenv("OSTRIK_DATA_DIR"); }
    ScopedDataRoot(const ScopedDataRoot&) = delete;
    ScopedDataRoot& operator=(const ScopedDataRoot&) = delete;
};

// Version N of the file: N % 26 + 'a' repeated; the length differs per version.
QString Version(int n) { return QString(20000 + 3000 * (n % 26), QChar(u'a' + n % 26)); }

// The settings writer killed at random moments while it rewrites one file
// over and over: what is at the path is always one whole version.
TEST(AtomicFileWriter, AKillAtAnyMomentLeavesAWholeVersion)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("AdsSettingFile"));
    ASSERT_TRUE(Utf16LineFile::WriteText(path, Version(0)));
    for (int round = 0; round < 20; ++round) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (int n = 1;; ++n) Utf16LineFile::WriteText(path, Version(n));
        }
        ::usleep(1000 + QRandomGenerator::global()->bounded(20000));
        ::kill(writer, SIGKILL);
        ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);

        const std::optional<QString> text = Utf16LineFile::ReadText(path);
        ASSERT_TRUE(text.has_value());
        ASSERT_FALSE(text->isEmpty());
        const int n = text->at(0).unicode() - u'a';
        EXPECT_EQ(*text, Version(n)) << "round " << round << ": a part of a version";
    }
    // Left-over temporary files are hidden, so no folder listing takes them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("AdsSettingFile")});
}

TEST(AtomicFileWriter, AShortWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report"));
    ASSERT_TRUE(Utf16LineFile::WriteText(path, QStringLiteral("old")));
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // A file size limit makes the write come up short.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool written = Utf16LineFile::WriteText(path, QString(100000, QChar(u'x')), &error);
        ::_exit(!written && error.contains(QStringLiteral("report")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Utf16LineFile::ReadText(path).value(), QStringLiteral("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report")});
}

// A folder below the data root replaced by a link: nothing is written where it points.
TEST(AtomicFileWriter, AFolderLinkBelowTheDataRootIsRefused)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const ScopedDataRoot scoped(root.path());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("info")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("info/SALES"))));
    QString error;
    EXPECT_FALSE(Utf16LineFile::WriteText(root.filePath(QStringLiteral("info/SALES/AdsSettingFile")),
                                          QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << error.toStdString();
    EXPECT_FALSE(MakeOwnerOnlyFolder(root.filePath(QStringLiteral("info/SALES/AdsSetting"))));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(OpenForAppendNoFollow, AppendsOwnerOnlyAndRefusesLinksAndFifos)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("serviceErrorLog.txt"));
    ASSERT_TRUE(QFile(log).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    {
        const FileDescriptor fd = OpenForAppendNoFollow(log, 0600);
        ASSERT_TRUE(fd.IsOpen());
        ASSERT_EQ(::write(fd.Get(), "a\n", 2), 2);
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(log, link));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A second name of the log (a hard link): neither name is appended to.
    const QString hard = dir.filePath(QStringLiteral("hard"));
    ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(hard).constData()), 0);
    for (const QString& refused : {link, fifo, hard, log}) {
        QString why;
        EXPECT_FALSE(OpenForAppendNoFollow(refused, 0600, &why).IsOpen()) << refused.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    QString why;
    EXPECT_FALSE(OpenForAppendNoFollow(hard, 0600, &why).IsOpen());
    EXPECT_EQ(why, HardLinkRefusedText());
    QFile kept(log);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a\n"));
}

// Fails the test (SIGALRM) instead of hanging it when a read waits.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 20) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

bool MakeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// Whatever is planted in place of a file reads as "not a regular file", at
// once: nothing waits for a FIFO's writer, nothing is read through a link.
TEST(ReadRegularFile, ReadsOnlyARegularFileAndNeverWaits)
{
    const HangGuard guard;
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("regular"));
    ASSERT_TRUE(WriteFileAtomically(regular, QByteArray(100000, 'r'), 0600));
    EXPECT_EQ(ReadRegularFile(regular), QByteArray(100000, 'r'));
    EXPECT_TRUE(IsRegularFileNoFollow(regular));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(WriteFileAtomically(empty, QByteArray(), 0600));
    EXPECT_EQ(ReadRegularFile(empty), QByteArray());

    struct Case {
        const char* what;
        std::function<bool(const QString& path)> plant;
    };
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(MakeFifo(fifo));
    const Case cases[] = {
        {"a FIFO", MakeFifo},
        {"a link to a regular file", [&](const QString& path) { return QFile::link(regular, path); }},
        {"a link to a FIFO", [&](const QString& path) { return QFile::link(fifo, path); }},
        {"a link to a device", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        {"a device",
         [](const QString& path) {
             // Only where devices can be made; a link to one stands in elsewhere.
             return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0 ||
                    QFile::link(QStringLiteral("/dev/zero"), path);
         }},
        {"a dangling link",
         [&](const QString& path) { return QFile::link(dir.filePath(QStringLiteral("none")), path); }},
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("planted%1").arg(++n));
        ASSERT_TRUE(c.plant(path));
        QString why;
        EXPECT_FALSE(ReadRegularFile(path, &why).has_value());
        EXPECT_EQ(why, QStringLiteral("it is not a regular file"));
        EXPECT_FALSE(IsRegularFileNoFollow(path));
        EXPECT_FALSE(Utf16LineFile::ReadText(path).has_value());
    }
    // Nothing there: errno tells it from a file that is there but unreadable.
    QString why;
    errno = 0;
    EXPECT_FALSE(ReadRegularFile(dir.filePath(QStringLiteral("missing")), &why).has_value());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(ReadRegularFile(QString()).has_value());
}

// Below the data root no folder on the way is followed through a link either.
TEST(ReadRegularFile, AFolderLinkBelowTheDataRootIsNotReadThrough)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const ScopedDataRoot scoped(root.path());
    ASSERT_TRUE(WriteFileAtomically(elsewhere.filePath(QStringLiteral("AdsSettingFile")), "outside", 0600));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("info")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("info/SALES"))));
    const QString path = root.filePath(QStringLiteral("info/SALES/AdsSettingFile"));
    QString why;
    EXPECT_FALSE(ReadRegularFile(path, &why).has_value());
    EXPECT_TRUE(why.contains(QStringLiteral("symbolic link"))) << why.toStdString();
    EXPECT_FALSE(IsRegularFileNoFollow(path));
}

// The hidden temporaries killed writes left behind (each a whole settings
// file, a password perhaps) go with the next write of the same target, and
// nothing else does: not another target's, not a name that only looks alike,
// not a link, not one a live writer holds.
TEST(AtomicFileWriter, TheNextWriteRemovesLeftOverTemporariesOfItsTargetOnly)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString path = dir.filePath(QStringLiteral("AdsSettingFile"));
    const auto plant = [&](const char* name) {
        return WriteFileAtomically(dir.filePath(QString::fromLatin1(name)), "secret", 0600);
    };
    // Left behind by killed writes of this target.
    for (const char* name : {".AdsSettingFile.1", ".AdsSettingFile.2x9kq7mz0a"}) ASSERT_TRUE(plant(name));
    // Not this target's, or not one of the writer's names.
    const QStringList kept = {".AdsSettingFile.",    ".AdsSettingFile.ABC",  ".AdsSettingFile.12345678901",
                              ".AdsSettingFile.x.y", ".AdsSettingFileX.abc", ".Other.abc",
                              "AdsSettingFile.abc",  ".AdsSettingFile.dir",  ".AdsSettingFile.link",
                              ".AdsSettingFile.held"};
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(plant(kept[i].toLatin1().constData()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".AdsSettingFile.dir")));
    const QString outside = elsewhere.filePath(QStringLiteral("target"));
    ASSERT_TRUE(WriteFileAtomically(outside, "keep", 0600));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral(".AdsSettingFile.link"))));
    // A live writer's temporary: it holds it locked.
    ASSERT_TRUE(plant(".AdsSettingFile.held"));
    const FileDescriptor held(
        ::open(QFile::encodeName(dir.filePath(QStringLiteral(".AdsSettingFile.held"))).constData(), O_RDONLY));
    ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);

    ASSERT_TRUE(Utf16LineFile::WriteText(path, QStringLiteral("new")));
    QStringList expected = kept + QStringList{QStringLiteral("AdsSettingFile")};
    expected.sort();
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);
    EXPECT_EQ(ReadRegularFile(outside), QByteArray("keep"));
    EXPECT_EQ(Utf16LineFile::ReadText(path), QStringLiteral("new"));
}

// Two writers of one target at the same time: neither's clean-up takes the
// other's temporary, so every write commits.
TEST(AtomicFileWriter, ConcurrentWritersOfOneTargetAllCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OKZEAlertlogfile"));
    pid_t writers[4] = {};
    for (pid_t& writer : writers) {
        writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            bool all = true;
            for (int n = 0; n < 200; ++n) all = Utf16LineFile::WriteText(path, Version(n).left(100)) && all;
            ::_exit(all ? 0 : 1);
        }
    }
    for (const pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("OKZEAlertlogfile")});
}

// A listing that ends on a read error is no listing (readdir gives null for
// the end and for an error alike). The failing read is made by the readdir
// below, which stands in for the C library's in this test program.
TEST(FolderEntries, AReadErrorPartOfTheWayIsAFailedListing)
{
    QTemporaryDir dir;
    for (const char* name : {"c", "b", "a"}) ASSERT_TRUE(WriteFileAtomically(dir.filePath(name), "x", 0600));
    const FileDescriptor folder(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(folder.IsOpen());
    bool read = false;
    EXPECT_EQ(FolderEntries(folder.Get(), &read), (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_TRUE(read);

    g_readdirFailsAfter = 3;  // ".", ".." and one name, then EIO
    errno = 0;
    EXPECT_TRUE(FolderEntries(folder.Get(), &read).isEmpty());
    g_readdirFailsAfter = -1;
    EXPECT_FALSE(read);
    EXPECT_EQ(errno, EIO);
}

}  // namespace
}  // namespace ok
