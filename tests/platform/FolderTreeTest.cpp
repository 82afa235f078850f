/*
 * Checks that DeleteFolderTree removes a folder with everything in it, returns 1 when it did and 0
 * when it did not, and leaves everything outside that folder alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/FolderTree.h"

namespace ok {
namespace {

// A failed ASSERT leaves only this helper; the calling test carries on.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

TEST(DeleteFolderTree, RemovesNestedTreeWithReadOnlyFiles)
{
    QTemporaryDir dir;
    const QString top = dir.filePath(QStringLiteral("info/SALES"));
    ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/a/b")));
    Touch(top + QStringLiteral("/a/b/deep"));
    Touch(top + QStringLiteral("/ro"));
    // The file's own read-only permission must not stop the deletion.
    QFile::setPermissions(top + QStringLiteral("/ro"), QFileDevice::ReadOwner);
    EXPECT_EQ(DeleteFolderTree(top + QStringLiteral("/")), 1);  // a trailing separator names the same folder
    EXPECT_FALSE(QFileInfo::exists(top));
    // Only the named folder goes; its parent stays.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("info"))).isDir());
}

TEST(DeleteFolderTree, MissingFolderChangesNothing)
{
    QTemporaryDir dir;
    EXPECT_EQ(DeleteFolderTree(dir.filePath(QStringLiteral("none"))), 0);
}

// Links inside the tree are removed as links, so the folder they point to keeps its files. A link
// passed as the tree itself gives 0, the same result as a missing folder.
TEST(DeleteFolderTree, NeverFollowsSymbolicLinks)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    Touch(outside + QStringLiteral("/precious"));
    const QString top = dir.filePath(QStringLiteral("test"));
    ASSERT_TRUE(QDir().mkpath(top));
    ASSERT_TRUE(QFile::link(outside, top + QStringLiteral("/link")));
    EXPECT_EQ(DeleteFolderTree(top), 1);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious")));
    // A link given as the tree itself is not followed either.
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("alias"))));
    EXPECT_EQ(DeleteFolderTree(dir.filePath(QStringLiteral("alias"))), 0);
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious")));
}

}  // namespace
}  // namespace ok
