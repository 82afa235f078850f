#include "platform/SingleInstanceLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ok {

LockOutcome ClassifyLockOpenError(int error)
{
    return error == EACCES || error == EPERM ? LockOutcome::AccessDenied : LockOutcome::Failed;
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

LockOutcome SingleInstanceLock::TryAcquire(const QString& path, int* error)
{
    Release();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        if (error != nullptr) *error = openError;
        return ClassifyLockOpenError(openError);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        if (error != nullptr) *error = lockError;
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
        m_fd = -1;
    }
}

}  // namespace ok
