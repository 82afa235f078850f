#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/SingleInstanceLock.h"

namespace ok {
namespace {

// flock() locks belong to the open file, so a second open in this process
// behaves like another instance.
TEST(SingleInstanceLock, SecondHolderIsRefusedUntilReleased)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scheduler.lock"));
    SingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(path));
    {
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(path));
        EXPECT_FALSE(second.IsHeld());
    }
    first.Release();
    SingleInstanceLock third;
    EXPECT_TRUE(third.Acquire(path));
}

TEST(SingleInstanceLock, RefusesSymbolicLink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    const QString link = dir.filePath(QStringLiteral("scheduler.lock"));
    ASSERT_TRUE(QFile::link(target, link));
    SingleInstanceLock lock;
    EXPECT_FALSE(lock.Acquire(link));
    EXPECT_FALSE(QFile::exists(target));
}

}  // namespace
}  // namespace ok
