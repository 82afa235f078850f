/*
 * Runs one piece of work on its own thread while a modal dialog occupies the window thread. The
 * two threads meet in two atomic flags: the worker stores its result, then done, and the timer on
 * the window thread reads done and finishes the dialog. Run then joins the worker and hands out
 * the result.
 */
#include "OstrikKestrana/reports/WorkerWait.h"

#include "OstrikKestrana/reports/CAnimation.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <system_error>

namespace ok::console {

namespace {

bool StartThread(std::thread& thread, std::function<void()> body)
{
    try {
        thread = std::thread(std::move(body));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

WorkerWait::WorkerWait(CAnimation& dialog, DialogRunner& runner, QObject* parent)
    : QObject(parent), m_dlgWait(dialog), m_runner(runner), m_starter(StartThread)
{
    m_timerWorker.setSingleShot(true);
    connect(&m_timerWorker, &QTimer::timeout, this, &WorkerWait::OnTimer);
}

WorkerWait::~WorkerWait() { Join(); }

void WorkerWait::Join()
{
    if (m_worker.joinable()) m_worker.join();
}

std::optional<bool> WorkerWait::Run(const std::function<bool()>& work)
{
    // Assigning to a thread that is still joinable would call std::terminate.
    if (m_worker.joinable()) m_worker.join();
    m_bWorkerDone = false;
    m_bWorkerResult = false;

    auto body = [this, work] {
        // Done is signalled on every way out, after the result.
        struct DoneGuard {
            std::atomic<bool>& done;
            ~DoneGuard() { done.store(true, std::memory_order_release); }
        } guard{m_bWorkerDone};
        bool result = false;
        try {
            result = work();
        } catch (...) {
            // An exception that left the thread's body would end the program.
            result = false;
        }
        m_bWorkerResult.store(result, std::memory_order_release);
    };
    if (!m_starter(m_worker, body)) return std::nullopt;

    // Armed before the modal run, because the call blocks here until the dialog ends.
    m_timerWorker.start(1);
    m_runner.Run(m_dlgWait);
    m_timerWorker.stop();
    if (m_worker.joinable()) m_worker.join();
    m_bWorkerDone = false;
    const bool result = m_bWorkerResult.exchange(false);
    return result;
}

void WorkerWait::OnTimer()
{
    if (m_bWorkerDone.load(std::memory_order_acquire)) {
        m_dlgWait.Finish();
        return;
    }
    // The timer is single-shot, so each poll that finds the worker busy arms the next.
    m_timerWorker.start(5);
}

}  // namespace ok::console
