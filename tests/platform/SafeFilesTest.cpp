#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "platform/SafeFiles.h"
#include "platform/Utf16LineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    for (const QString& refused : {link, fifo}) {
        QString why;
        EXPECT_FALSE(OpenForAppendNoFollow(refused, 0600, &why).IsOpen()) << refused.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    QFile kept(log);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("a\n"));
}

}  // namespace
}  // namespace ok
