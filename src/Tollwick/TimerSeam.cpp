/*
 * Arms, stops and routes the scheduler's two one-shot timers by id, and works out the growing
 * pause between failed alert runs.
 */
#include "Tollwick/TimerSeam.h"

#include <algorithm>

namespace ok::tollwick {

QtTimerSeam::QtTimerSeam(std::function<void(int)> fire, QObject* parent) : QObject(parent), m_fire(std::move(fire))
{
    for (QTimer* timer : {&m_timer1, &m_timer2}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::CoarseTimer);
    }
    connect(&m_timer1, &QTimer::timeout, this, [this] { m_fire(kTimerVisit); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { m_fire(kTimerSchedule); });
}

QTimer* QtTimerSeam::TimerFor(int id)
{
    if (id == kTimerVisit) return &m_timer1;
    if (id == kTimerSchedule) return &m_timer2;
    return nullptr;
}

void QtTimerSeam::StartTimer(int id, int ms)
{
    // An unknown id is ignored; a timer already running starts over with the new delay.
    if (QTimer* timer = TimerFor(id)) timer->start(ms);
}

void QtTimerSeam::KillTimer(int id)
{
    if (QTimer* timer = TimerFor(id)) timer->stop();
}

qint64 AlertRetryPauseMs(int baseMs, int failures)
{
    const qint64 cap = qint64(baseMs) * 60;
    qint64 pause = baseMs;
    // With a base of 60000, failure 1 gives 60000, failure 6 gives 1920000, and failure 7 reaches
    // 3840000, which is cut to 3600000; stopping at the cap also keeps a large count from
    // overflowing.
    for (int i = 1; i < failures && pause < cap; ++i) pause *= 2;
    return std::min(pause, cap);
}

}  // namespace ok::tollwick
