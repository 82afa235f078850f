#pragma once

// The worker-and-wait protocol of a report page: a worker thread does the
// slow part (writing a report file, sending a mail) while the page shows its
// modal wait dialog; a timer of the page polls the worker's done flag (first
// after 1 ms, then every 5 ms) and ends the dialog once it is set.
//
// The worker always signals done, also when it throws (scope guard); its
// result flag is stored before the done flag. A worker that cannot be started
// never leaves the dialog waiting. The worker is joined before Run returns,
// so it never outlives the call (or the page).

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace ok::console {

class CAnimation;
class DialogRunner;

class WorkerWait final : public QObject {
    Q_OBJECT
public:
    WorkerWait(CAnimation& dialog, DialogRunner& runner, QObject* parent = nullptr);
    ~WorkerWait() override;

    // Runs WORK on a new thread while the wait dialog is modal. Returns the
    // worker's result flag (what WORK returned; false when it threw), or none
    // when the thread could not be started (the dialog is then not shown).
    std::optional<bool> Run(const std::function<bool()>& work);

    // Waits for a worker that is still running (none once Run has returned).
    void Join();

    bool IsTimerActive() const { return m_timerWorker.isActive(); }

    // Tests: replaces the start of the thread (return false: it did not start).
    using ThreadStarter = std::function<bool(std::thread&, std::function<void()>)>;
    void SetThreadStarter(ThreadStarter starter) { m_starter = std::move(starter); }

private:
    void OnTimer();

    CAnimation& m_dlgWait;
    DialogRunner& m_runner;
    QTimer m_timerWorker;  // timer 1 of the page
    std::atomic<bool> m_bWorkerDone{false};
    std::atomic<bool> m_bWorkerResult{false};
    std::thread m_worker;
    ThreadStarter m_starter;
};

}  // namespace ok::console
