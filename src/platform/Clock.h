#pragma once

#include "platform/LocalTime.h"

#include <QDateTime>

namespace ok {

// The time source; tests inject their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const = 0;  // local time
    // The same moment and fields, local with the offset of the moment fixed,
    // from the zone data as the C library last read it: comparing or
    // converting it never looks at the zone file again.
    virtual QDateTime NowWithOffset() const { return LocalFromMSecs(Now().toMSecsSinceEpoch()); }
};

class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
    QDateTime NowWithOffset() const override { return LocalFromMSecs(QDateTime::currentMSecsSinceEpoch()); }
};

// CLOCK's time as NowWithOffset gives it: a run of thousands of users reads the
// zone data once (see RefreshLocalTimeZone), not for every time it compares.
class OffsetClock final : public Clock {
public:
    explicit OffsetClock(const Clock& clock) : m_clock(clock) {}
    QDateTime Now() const override { return m_clock.NowWithOffset(); }
    QDateTime NowWithOffset() const override { return m_clock.NowWithOffset(); }

private:
    const Clock& m_clock;
};

}  // namespace ok
