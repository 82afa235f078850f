#pragma once

#include "platform/Clock.h"

namespace ok::test {

// A clock that always says the same time.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    QDateTime Now() const override { return m_now; }

private:
    QDateTime m_now;
};

}  // namespace ok::test
