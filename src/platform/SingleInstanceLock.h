#pragma once

#include <QString>

#include <sys/types.h>

namespace ok {

// How an attempt to take the lock ended.
enum class LockOutcome {
    Acquired,      // this object holds the lock now
    Held,          // another instance holds it
    AccessDenied,  // the lock file cannot be opened for lack of access (another user's instance)
    NotRegular,    // something else than a regular file is in its place (a FIFO, a device, a socket)
    Failed,        // anything else: a link in its place, a missing folder, ... (see the error)
};

// Which outcome a failed open() of the lock file is, by its errno.
LockOutcome ClassifyLockOpenError(int error);

// Why the lock could not be taken, for a message: OUTCOME NotRegular or
// Failed with its ERROR. A link or anything but a regular file in the lock
// file's place is said as such, anything else by the system's text.
QString LockFailureCause(LockOutcome outcome, int error);

// One running instance per data root: an flock() on a lock file opened with
// O_NOFOLLOW. Held for the lifetime of the object.
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries to take the lock at PATH. Only a regular file is locked: a lock
    // on anything else would not be found by HolderOf. On a failure ERROR
    // (when given) gets the errno of the failing call (0 for NotRegular).
    LockOutcome TryAcquire(const QString& path, int* error = nullptr);
    // True when this object now holds the lock at PATH; false for every
    // other outcome.
    bool Acquire(const QString& path) { return TryAcquire(path) == LockOutcome::Acquired; }
    bool IsHeld() const { return m_fd >= 0; }
    void Release();

    // The process that holds the lock on the file at PATH, found by the file's
    // device and inode in the kernel's list of locks (never by taking the
    // lock, which could make an instance starting at that moment give up, nor
    // by a process name). 0 when nobody holds it, or PATH is not a regular
    // file (a symbolic link there is never the lock).
    static pid_t HolderOf(const QString& path);

private:
    int m_fd = -1;
};

}  // namespace ok
