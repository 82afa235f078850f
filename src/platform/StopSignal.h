#pragma once

// SIGTERM and SIGINT turned into a call on a thread of its own. The handler
// only puts one byte into a socket pair, without blocking and keeping the
// errno of whatever it interrupted, so a burst of signals (the socket full,
// nobody reading any more) can neither hang the thread it lands on nor make
// that thread see a false error. One object at a time per process.

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace ok {

class StopSignal {
public:
    // Catches SIGTERM and SIGINT from now on; ON_STOP runs once, on the
    // watcher thread, at the first of them.
    explicit StopSignal(std::function<void()> onStop);
    // Puts the signals' earlier handling back, then ends and joins the
    // watcher (an ON_STOP under way is waited for; a signal not yet taken up
    // is dropped).
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // False when the signals could not be caught (no socket pair): they then
    // keep their earlier handling.
    bool IsActive() const { return m_readEnd >= 0; }

private:
    void Watch();

    std::function<void()> m_onStop;
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::atomic<bool> m_ending{false};
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
    std::thread m_thread;
};

}  // namespace ok
