#pragma once

#include <QString>

#include <sys/types.h>

namespace ok {

// One running instance per data root: an flock() on a lock file opened with
// O_NOFOLLOW. Held for the lifetime of the object.
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object now holds the lock at PATH; false when another
    // instance holds it or the file cannot be opened (both mean "another instance").
    bool Acquire(const QString& path);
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
