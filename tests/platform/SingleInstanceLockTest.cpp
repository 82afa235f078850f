#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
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

// Only a lock really held, or one denied for lack of access, means another
// instance; a link in its place or a missing folder is a failure of its own.
TEST(SingleInstanceLock, OutcomesAreTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.lock"));
    SingleInstanceLock first;
    int error = 0;
    ASSERT_EQ(first.TryAcquire(path, &error), LockOutcome::Acquired);
    SingleInstanceLock second;
    EXPECT_EQ(second.TryAcquire(path, &error), LockOutcome::Held);
    EXPECT_EQ(error, EWOULDBLOCK);

    const QString dangling = dir.filePath(QStringLiteral("dangling.lock"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    EXPECT_EQ(second.TryAcquire(dangling, &error), LockOutcome::Failed);
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(second.TryAcquire(dir.filePath(QStringLiteral("missing/console.lock")), &error), LockOutcome::Failed);
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(second.IsHeld());
    // A FIFO (anything but a regular file) is never taken as the lock, and
    // opening it does not wait.
    const QString fifo = dir.filePath(QStringLiteral("fifo.lock"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(second.TryAcquire(fifo, &error), LockOutcome::NotRegular);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(second.IsHeld());

    EXPECT_EQ(LockFailureCause(LockOutcome::NotRegular, 0),
              QStringLiteral("something that is not a regular file is in its place"));
    EXPECT_EQ(LockFailureCause(LockOutcome::Failed, ELOOP), QStringLiteral("a symbolic link is in its place"));
    EXPECT_EQ(LockFailureCause(LockOutcome::Failed, EISDIR), QStringLiteral("Is a directory"));

    struct Case {
        int error;
        LockOutcome outcome;
    };
    const Case cases[] = {{EACCES, LockOutcome::AccessDenied}, {EPERM, LockOutcome::AccessDenied},
                          {ELOOP, LockOutcome::Failed},        {ENOENT, LockOutcome::Failed},
                          {ENOTDIR, LockOutcome::Failed},      {EROFS, LockOutcome::Failed}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyLockOpenError(c.error), c.outcome) << c.error;
}

// The holder is found by the file's device and inode: the same file under
// another name counts, a link or another file does not.
TEST(SingleInstanceLock, HolderOfNamesTheHoldingProcess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tollwick.lock"));
    const QString other = dir.filePath(QStringLiteral("other.lock"));
    const QString hardLink = dir.filePath(QStringLiteral("same.lock"));
    const QString symbolicLink = dir.filePath(QStringLiteral("link.lock"));
    EXPECT_EQ(SingleInstanceLock::HolderOf(path), 0);
    SingleInstanceLock lock;
    ASSERT_TRUE(lock.Acquire(path));
    ASSERT_TRUE(QFile(other).open(QIODevice::WriteOnly));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hardLink).constData()), 0);
    ASSERT_TRUE(QFile::link(path, symbolicLink));
    EXPECT_EQ(SingleInstanceLock::HolderOf(path), ::getpid());
    EXPECT_EQ(SingleInstanceLock::HolderOf(hardLink), ::getpid());
    EXPECT_EQ(SingleInstanceLock::HolderOf(symbolicLink), 0);
    EXPECT_EQ(SingleInstanceLock::HolderOf(other), 0);
    lock.Release();
    EXPECT_EQ(SingleInstanceLock::HolderOf(path), 0);
}

}  // namespace
}  // namespace ok
