#include "TollwickTestDoubles.h"

namespace ok::test {

int RecordingAlertRun::RunAlert(ok::tollwick::RunContext&, const ok::tollwick::DomainAlert& alert)
{
    runs.push_back({alert});
    return result;
}

int GatedReportRun::RunScheduledReports(ok::tollwick::RunContext& context)
{
    if (body) body(context);
    {
        // Counting under the lock keeps WaitStarted from checking the old count and then sleeping
        // through the notification.
        std::lock_guard guard(m_lock);
        ++started;
    }
    // Gated runs wait on this condition variable too, so waking just one waiter could miss
    // WaitStarted.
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

QStringList AlertTexts(const ok::tollwick::DomainAlert& alert)
{
    const NotificationFile& n = alert.settings;
    return {alert.domainFolder,
            n.m_strCustomDays,
            n.m_ouScope.m_bSelected ? QStringLiteral("[SELECTED]") : n.m_ouScope.m_strLine,
            n.m_strTemplateName,
            n.m_strAdminAddresses,
            n.StoredUserText(),
            n.m_strNotifyUsers,
            n.m_strNotifyAdmin,
            n.m_strRuleType,
            n.m_strEveryDayDays,
            n.m_strFirstDays,
            n.m_strSecondDays,
            n.m_strLastDays,
            n.m_strOnlyWhenDays};
}

QStringList SimpleNotification(const QString& hour, const QString& minute)
{
    return {hour,  minute, "Yes", "Customfalse", "30", "admin@example.com", "Hello<br>there", "SampleTemplate1",
            "Yes", "2",    "5",   "All"};
}

}  // namespace ok::test
