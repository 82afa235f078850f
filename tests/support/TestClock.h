#pragma once

#include "platform/Clock.h"

#include <QDateTime>

#include <mutex>

namespace ok::test {

// A clock the test sets; safe to read from a worker thread while the test moves it.
class TestClock final : public ok::Clock {
public:
    explicit TestClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime Now() const override
    {
        std::lock_guard guard(m_lock);
        return m_now;
    }
    void Set(const QDateTime& now)
    {
        std::lock_guard guard(m_lock);
        m_now = now;
    }

private:
    mutable std::mutex m_lock;
    QDateTime m_now;
};

}  // namespace ok::test
