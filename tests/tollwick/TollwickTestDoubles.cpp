#include "TollwickTestDoubles.h"

namespace ok::test {

int RecordingAlertRun::RunAlert(ok::tollwick::CTollwickDlg& dlg, const ok::tollwick::AlertArguments& args)
{
    runs.push_back({args, dlg.m_arrAlertOUNames, dlg.m_arrAlertOUDNs});
    return result;
}

int GatedReportRun::RunScheduledReports(ok::tollwick::CTollwickDlg& dlg)
{
    if (body) body(dlg);
    {
        std::lock_guard guard(m_lock);
        ++started;
    }
    m_changed.notify_all();
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_released; });
    return 1;
}

void GatedReportRun::WaitStarted(int count)
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return started >= count; });
}

void GatedReportRun::Release()
{
    {
        std::lock_guard guard(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

QStringList SimpleNotification(const QString& hour, const QString& minute)
{
    return {hour,  minute, "Yes", "Customfalse", "30", "admin@example.com", "Hello<br>there", "SampleTemplate1",
            "Yes", "2",    "5",   "All"};
}

}  // namespace ok::test
