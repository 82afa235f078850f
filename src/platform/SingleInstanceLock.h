#pragma once

#include <QString>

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

private:
    int m_fd = -1;
};

}  // namespace ok
