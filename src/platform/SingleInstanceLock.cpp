/*
 * Keeps a lock on a file through an open descriptor and finds the process that holds such a lock.
 * TryAcquire opens the file, checks its type, locks it, and only then stores the descriptor, which
 * Release gives up. HolderOf works from the path alone and needs no object.
 */
#include "platform/SingleInstanceLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <unistd.h>

namespace ok {

LockOutcome ClassifyLockOpenError(int error)
{
    return error == EACCES || error == EPERM ? LockOutcome::AccessDenied : LockOutcome::Failed;
}

QString LockFailureCause(LockOutcome outcome, int error)
{
    // This comes before the errno tests because NotRegular arrives with error 0, for which
    // strerror() has no useful text.
    if (outcome == LockOutcome::NotRegular)
        return QStringLiteral("something that is not a regular file is in its place");
    // ELOOP is how open() with O_NOFOLLOW reports a link as the last part of the path.
    if (error == ELOOP) return QStringLiteral("a symbolic link is in its place");
    return QString::fromLocal8Bit(std::strerror(error));
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

LockOutcome SingleInstanceLock::TryAcquire(const QString& path, int* error)
{
    // A lock already held is dropped first, so a failed attempt leaves the object holding nothing.
    Release();
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO or device planted there must not hold the open.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        if (error != nullptr) *error = openError;
        return ClassifyLockOpenError(openError);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // errno is saved before close(), which may overwrite it.
        const int statError = errno;
        ::close(fd);
        if (error != nullptr) *error = statError;
        return LockOutcome::Failed;
    }
    // The type is read from the open descriptor, so the file checked is the very one locked below,
    // even if the path is replaced meanwhile.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error != nullptr) *error = 0;
        return LockOutcome::NotRegular;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        if (error != nullptr) *error = lockError;
        // LOCK_NB makes flock() return at once with EWOULDBLOCK when another open of the file
        // holds the lock.
        return lockError == EWOULDBLOCK ? LockOutcome::Held : LockOutcome::Failed;
    }
    m_fd = fd;
    return LockOutcome::Acquired;
}

void SingleInstanceLock::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // Resetting the descriptor makes a repeated Release, such as the destructor's, do nothing.
        // The file itself stays on disk.
        m_fd = -1;
    }
}

pid_t SingleInstanceLock::HolderOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF", the
        // device numbers in hex; a waiter's line has "->" after the number.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // simplified() squeezes runs of spaces, so the field positions are fixed. A waiter's line
        // has "->" as field 1 and is skipped here.
        if (fields.size() < 6 || fields.at(1) != "FLOCK") continue;
        const QList<QByteArray> id = fields.at(5).split(':');
        if (id.size() != 3) continue;
        bool majorOk = false;
        bool minorOk = false;
        bool inodeOk = false;
        const qulonglong majorNumber = id.at(0).toULongLong(&majorOk, 16);
        const qulonglong minorNumber = id.at(1).toULongLong(&minorOk, 16);
        const qulonglong inode = id.at(2).toULongLong(&inodeOk, 10);
        // For example, "fd:01:1234" gives major 253, minor 1 and inode 1234, and all three must
        // match the file.
        if (!majorOk || !minorOk || !inodeOk || majorNumber != major(info.st_dev) ||
            minorNumber != minor(info.st_dev) || inode != info.st_ino) {
            continue;
        }
        const long pid = fields.at(4).toLong();
        if (pid > 0) return static_cast<pid_t>(pid);
    }
    return 0;
}

}  // namespace ok
