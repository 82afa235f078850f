#pragma once

// The dashboard body: four bar charts about the password state of one
// domain's users, each with the bars "Within 7 days", "Within 15 days" and
// "Within 30 days". The counting runs on a worker (one at a time, one per
// count); the window thread starts counts from its timers, shows the
// finished counts and mirrors its busy state into the main frame and the
// domain tab control, which keep the domain from being removed or switched.

#include "OstrikKestrana/controls/CGraph2DBar.h"
#include "OstrikKestrana/dashboard/DashboardCountJob.h"
#include "OstrikKestrana/core/ConsoleServices.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <thread>

namespace ok::console {

class CDashBoardReport : public QWidget, public ChartRefreshHost {
    Q_OBJECT
public:
    explicit CDashBoardReport(const ConsoleServices& services, QWidget* parent = nullptr);
    ~CDashBoardReport() override;

    // Stores the domain (trimmed). Counts when nothing is counted yet (all
    // twelve counts below 1), else only repaints the charts.
    void SetDomain(const QString& domain);
    QString DashboardDomain() const { return m_strDashboardDomain; }

    // Stops the running count and waits for its worker; its result is dropped.
    void StopCounting();

    // The chart of KIND (1..4) or of chart id 101..104.
    CGraph2DBar* ChartOfKind(int kind) const;
    CGraph2DBar* ChartById(int chartId) const;
    const DashboardCounts& Counts() const { return m_counts; }
    // True while a count (whole or one chart's) runs.
    bool CountRunning() const;
    bool IsCounting() const { return m_bCounting.load(); }

    // ChartRefreshHost
    bool AnyChartRefreshing() const override;
    void StartChartTimer(int chartId, int ms) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnCountTimer();             // timer 100: the whole dashboard
    void OnChartTimer(int chartId);  // timers 101..104: one chart
    void OnPushTimer();              // timer 1: the counts into the charts
    void OnBusyTimer();              // timer 2001: the busy flags into frame and tabs
    void StartCount(int kind);
    void OnCountFinished(quint64 generation, const DashboardCountResult& result);
    void PushCounts(int kind);
    void WriteBusyFlags(bool busy);
    void JoinWorker();

    const ConsoleServices& m_services;
    Directory* m_directory;

    CGraph2DBar* m_chartExpiring = nullptr;     // 101, top left
    CGraph2DBar* m_chartBadPassword = nullptr;  // 102, bottom left
    CGraph2DBar* m_chartExpired = nullptr;      // 103, top right
    CGraph2DBar* m_chartChanged = nullptr;      // 104, bottom right

    DashboardCounts m_counts;  // written only on the window thread
    int m_nCountKind = kAllDashboardKinds;
    int m_nPushKind = 0;  // the kind timer 1 shows; 0 none
    QString m_strDashboardDomain;

    // Set by the window thread before the worker starts, cleared when its result arrives.
    std::atomic<bool> m_pCountThread{false};                // a whole-dashboard count runs
    std::array<std::atomic<bool>, 4> m_bChartRefreshing{};  // by kind - 1: that chart's count runs
    std::atomic<bool> m_bCounting{false};
    std::atomic<bool> m_bStop{false};
    quint64 m_nGeneration = 0;  // results of an older count are dropped
    std::thread m_worker;

    QTimer m_timer100;
    std::array<QTimer, 4> m_chartTimers;  // 101..104
    QTimer m_timer1;
    QTimer m_timer2001;
};

}  // namespace ok::console
