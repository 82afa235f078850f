#pragma once

// The two one-shot timers of the scheduler. The program arms real timers;
// tests record the calls and fire the events themselves.

#include <QObject>
#include <QTimer>

#include <functional>

namespace ok::tollwick {

inline constexpr int kTimerVisit = 1;     // domain visits (alert runs)
inline constexpr int kTimerSchedule = 2;  // schedule day roll-over, worker start

// Delays of the cycle in milliseconds.
struct TimerPeriods {
    int startMs = 10000;          // timer 1 after start-up
    int afterVisitMs = 30000;     // timer 2 after every timer 1 event
    int afterScheduleMs = 30000;  // timer 1 after every timer 2 event
    // The first pause before an alert run whose every mail failed is tried
    // again; each further failure that day doubles it, up to 60 times this.
    int retryBaseMs = 60000;
};

// The pause before the next try of an alert run after its FAILURES-th run of
// the day in a row whose every mail failed: BASE_MS, doubled with each
// failure, at most 60 x BASE_MS.
qint64 AlertRetryPauseMs(int baseMs, int failures);

class TimerSeam {
public:
    virtual ~TimerSeam() = default;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
};

// Single-shot QTimers on the calling thread's event loop; an elapsed timer
// calls FIRE with its id.
class QtTimerSeam final : public QObject, public TimerSeam {
public:
    explicit QtTimerSeam(std::function<void(int)> fire, QObject* parent = nullptr);
    void StartTimer(int id, int ms) override;
    void KillTimer(int id) override;

private:
    QTimer* TimerFor(int id);
    std::function<void(int)> m_fire;
    QTimer m_timer1;
    QTimer m_timer2;
};

}  // namespace ok::tollwick
