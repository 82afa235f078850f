#pragma once
// Stand-ins for the scheduler's runs.

#include "support/SchedulerDoubles.h"
#include "support/TestClock.h"
#include "support/TestDomainFolder.h"
#include "Tollwick/TollwickDlg.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace ok::test {

struct RecordedAlert {
    ok::tollwick::DomainAlert alert;
};

class RecordingAlertRun final : public ok::tollwick::AlertRun {
public:
    int RunAlert(ok::tollwick::RunContext& context, const ok::tollwick::DomainAlert& alert) override;
    std::vector<RecordedAlert> runs;
    int result = ok::tollwick::kAlertRunDone;  // what every run returns
};

// A report run that does what the test hands it, counts itself started,
// then waits until released.
class GatedReportRun final : public ok::tollwick::ScheduledReportRun {
public:
    int RunScheduledReports(ok::tollwick::RunContext& context) override;
    std::function<void(ok::tollwick::RunContext&)> body;
    void WaitStarted(int count);
    void Release();  // lets every current and later run end
    std::atomic<int> started{0};

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
};

// The fourteen texts of an alert as the visit read them: the domain folder,
// days, the OU line ("All" or "[SELECTED]"), template, addresses, the stored
// user text, the two switches, the rule and its five day counts.
QStringList AlertTexts(const ok::tollwick::DomainAlert& alert);

// A NotificationFile with alert time HH:MM, rule "2" 5 and the OU line "All".
QStringList SimpleNotification(const QString& hour, const QString& minute);

}  // namespace ok::test
