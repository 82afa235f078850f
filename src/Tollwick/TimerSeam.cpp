#include "Tollwick/TimerSeam.h"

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
    if (QTimer* timer = TimerFor(id)) timer->start(ms);
}

void QtTimerSeam::KillTimer(int id)
{
    if (QTimer* timer = TimerFor(id)) timer->stop();
}

}  // namespace ok::tollwick
