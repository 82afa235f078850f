/*
 * Counts users by password state on a worker thread and shows the numbers in four bar charts.
 * Timers on the window thread start a count, for one chart or for the whole dashboard, and try
 * again later while another count or a window-thread query runs. The worker posts its result back
 * to OnCountFinished, which stores the counts, clears the running markers and starts the timer
 * that pushes the numbers into the charts. A generation number ties a result to its count, so one
 * that was stopped or overtaken is ignored. StopCounting ends the work and resets this state.
 */
#include "OstrikKestrana/dashboard/CDashBoardReport.h"

#include "OstrikKestrana/core/DashboardBusySeam.h"
#include "OstrikKestrana/core/ConnectionFailureNotice.h"
#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/SharedFrame.h"

#include <QBarSet>
#include <QChartView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QWheelEvent>

namespace ok::console {
namespace {

constexpr int kFirstCountMs = 20;
constexpr int kCountRetryMs = 500;
constexpr int kChartRetryMs = 1000;
constexpr int kPushMs = 100;
constexpr int kBusyMs = 10;
constexpr int kBusyAfterFailureMs = 5;

struct ChartPlace {
    int chartId;
    int kind;
    const char* title;
    const char* objectName;
};
// Chart ids, kinds and titles, in the order the charts are made.
constexpr std::array<ChartPlace, 4> kCharts{{
    {101, kKindExpiring, "Users with password expiring within 30 days", "chartExpiring"},
    {103, kKindExpired, "Users with password expired in last 30 days", "chartExpired"},
    {102, kKindBadPassword, "Users with bad password attempt in last 30 days", "chartBadPassword"},
    {104, kKindChanged, "Users that changed their password in last 30 days", "chartChanged"},
}};

// Gives 0 for an unknown id, the value that also stands for no pending push in m_nPushKind.
int KindOfChart(int chartId)
{
    for (const ChartPlace& place : kCharts) {
        if (place.chartId == chartId) return place.kind;
    }
    return 0;
}

}  // namespace

CDashBoardReport::CDashBoardReport(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_directory(&DirectoryOf(services))
{
    setObjectName(QStringLiteral("dashboardBody"));
    for (const ChartPlace& place : kCharts) {
        // The parent owns the chart; the member pointers set below only refer to it.
        auto* chart = new CGraph2DBar(this);
        chart->setObjectName(QString::fromLatin1(place.objectName));
        chart->SetTitle(QString::fromLatin1(place.title));
        chart->m_nChartId = place.chartId;
        (place.kind == kKindExpiring      ? m_chartExpiring
         : place.kind == kKindExpired     ? m_chartExpired
         : place.kind == kKindBadPassword ? m_chartBadPassword
                                          : m_chartChanged) = chart;
    }
    for (int chartId = 101; chartId <= 104; ++chartId) {
        CGraph2DBar* chart = ChartById(chartId);
        chart->ClearSeriesData();
        // The order matters: PushCounts gives series 0, 1 and 2 the counts with the same index.
        for (const char* name : {"Within 7 days", "Within 15 days", "Within 30 days"}) {
            chart->AddBarSeries(QString::fromLatin1(name));
        }
    }
    for (int chartId = 101; chartId <= 104; ++chartId) ChartById(chartId)->ApplyChartType();

    // Single shot, so a handler that has to wait must start its timer again itself.
    for (QTimer* timer : {&m_timer100, &m_timer1, &m_timer2001}) timer->setSingleShot(true);
    connect(&m_timer100, &QTimer::timeout, this, &CDashBoardReport::OnCountTimer);
    connect(&m_timer1, &QTimer::timeout, this, &CDashBoardReport::OnPushTimer);
    connect(&m_timer2001, &QTimer::timeout, this, &CDashBoardReport::OnBusyTimer);
    for (int i = 0; i < 4; ++i) {
        m_chartTimers[i].setSingleShot(true);
        connect(&m_chartTimers[i], &QTimer::timeout, this, [this, i] { OnChartTimer(101 + i); });
    }
}

// A result still queued is discarded by Qt along with this object, the context of the queued call.
CDashBoardReport::~CDashBoardReport()
{
    // The worker holds this object: it must be gone before any member is.
    m_bStop = true;
    JoinWorker();
}

CGraph2DBar* CDashBoardReport::ChartOfKind(int kind) const
{
    switch (kind) {
        case kKindExpiring: return m_chartExpiring;
        case kKindExpired: return m_chartExpired;
        case kKindBadPassword: return m_chartBadPassword;
        case kKindChanged: return m_chartChanged;
        default: return nullptr;
    }
}

CGraph2DBar* CDashBoardReport::ChartById(int chartId) const { return ChartOfKind(KindOfChart(chartId)); }

bool CDashBoardReport::AnyChartRefreshing() const
{
    for (const auto& marker : m_bChartRefreshing) {
        if (marker.load()) return true;
    }
    return false;
}

// There is one worker thread for both sorts of count, so either marker keeps the other sort from
// starting.
bool CDashBoardReport::CountRunning() const { return m_pCountThread.load() || AnyChartRefreshing(); }

void CDashBoardReport::StartChartTimer(int chartId, int ms)
{
    // Timers are indexed by chart id, 101 to 104 giving 0 to 3, while the refresh markers are
    // indexed by kind less one. Other ids are ignored.
    if (chartId >= 101 && chartId <= 104) m_chartTimers[static_cast<size_t>(chartId - 101)].start(ms);
}

// Starts a count only while nothing has been counted; otherwise the charts are just repainted with
// the counts they have.
void CDashBoardReport::SetDomain(const QString& domain)
{
    m_strDashboardDomain = domain.trimmed();
    if (m_counts.NothingCounted()) {
        m_timer100.start(kFirstCountMs);
        return;
    }
    for (int chartId = 101; chartId <= 104; ++chartId) ChartById(chartId)->GetChartCtrl()->update();
}

void CDashBoardReport::OnCountTimer()
{
    // Without a frame there is no gate to ask and no busy flag to write, so the first count waits
    // for it as well.
    if (SharedFrameOfApplication() == nullptr || CountRunning() || WindowQueryRuns()) {
        m_timer100.start(kCountRetryMs);
        return;
    }
    // A flag despite its name; the thread itself is m_worker. It stays set until the result is
    // taken over, not merely until the worker ends.
    m_pCountThread = true;
    for (int chartId = 101; chartId <= 104; ++chartId) ChartById(chartId)->RefreshButton()->setEnabled(false);
    StartCount(kAllDashboardKinds);
}

void CDashBoardReport::OnChartTimer(int chartId)
{
    if (CountRunning() || WindowQueryRuns()) {
        StartChartTimer(chartId, kChartRetryMs);
        return;
    }
    const int kind = KindOfChart(chartId);
    // Set before the count starts, so a chart timer that fires meanwhile sees CountRunning and
    // waits another second.
    m_bChartRefreshing[static_cast<size_t>(kind - 1)] = true;
    StartCount(kind);
}

void CDashBoardReport::StartCount(int kind)
{
    // Needed even for a finished worker: assigning to a std::thread that is still joinable ends
    // the program.
    JoinWorker();  // the one before has handed over its result
    m_nCountKind = kind;
    // The worker carries this copy home, and OnCountFinished compares it with the member, which
    // may have moved on by then.
    const quint64 generation = ++m_nGeneration;
    m_bCounting = true;
    // The busy flags follow 10 ms later. A count that finishes sooner restarts this timer and they
    // are never raised.
    m_timer2001.start(kBusyMs);
    DashboardCountRequest request;
    request.dataRoot = m_services.dataRoot;
    request.domain = m_strDashboardDomain;
    // Read here, on the window thread: a folder that differs from another
    // only in case is told apart by the tab.
    request.domainFolder = ActiveDomainOf(m_services).TabFolderOf(m_services.dataRoot, m_strDashboardDomain);
    request.kind = kind;
    request.directory = m_directory;
    request.clock = m_services.clock;
    // The worker works on copies and hands its whole result back by a queued
    // call: it touches neither a widget nor a member the window thread reads.
    m_worker = std::thread([this, request, generation] {
        const DashboardCountResult result = RunDashboardCount(request, m_bStop);
        // A stopped count posts nothing. A stop that comes just after this test is covered by the
        // new generation number.
        if (m_bStop.load()) return;
        QMetaObject::invokeMethod(
            this, [this, generation, result] { OnCountFinished(generation, result); }, Qt::QueuedConnection);
    });
}

void CDashBoardReport::OnCountFinished(quint64 generation, const DashboardCountResult& result)
{
    // Tested again when a deferred result comes back, since StopCounting may have run while it
    // waited. The running markers stay set during that wait, which keeps new counts from starting.
    if (generation != m_nGeneration) return;
    // A report page's Generate queries on the window thread: the result
    // waits for its end (and no count starts meanwhile, see the timers).
    if (WindowQueryGate* gate = FrameQueryGate();
        gate != nullptr && gate->DeferWhileBusy(this, QStringLiteral("dashboard count %1").arg(generation),
                                                [this, generation, result] { OnCountFinished(generation, result); })) {
        return;
    }
    const int kind = result.kind;
    const bool counted = result.accountOk && !result.queryFailed;
    // Everything of this count is settled before anybody is told: a count
    // that starts while the message is open cannot lose its counts to this one.
    if (kind == kAllDashboardKinds) {
        // A failed count stores empty counts, so numbers from an earlier success do not stay on
        // the charts.
        m_counts = counted ? result.counts : DashboardCounts{};
        m_pCountThread = false;
    } else {
        // Only the refreshed kind changes; the other three keep their counts.
        m_counts.Of(kind) = counted ? result.counts.Of(kind) : WindowCounts{};
        m_bChartRefreshing[static_cast<size_t>(kind - 1)] = false;
    }
    m_bCounting = false;
    // The tick writes whatever m_bCounting holds when it fires, so a count started in between is
    // still reported as busy.
    m_timer2001.start(counted ? kBusyMs : kBusyAfterFailureMs);
    if (!counted) WriteBusyFlags(false);  // free before the message box opens
    // Results that arrive before the push are merged: two different kinds within 100 ms become a
    // push of the whole dashboard, while the same kind twice stays a single one.
    m_nPushKind = (m_nPushKind == 0 || m_nPushKind == kind) ? kind : kAllDashboardKinds;
    m_timer1.start(kPushMs);
    // Comes last because a modal message box runs its own event loop, in which the timers started
    // above can fire.
    if (!result.accountOk) {
        ShowConnectionFailure(m_services, this, MessageKind::Error, result.domainRead, result.errorText,
                              result.failure);
    } else if (result.queryFailed) {
        m_services.messages->Error(this, kDashboardQueryFailedMessage);
    }
}

void CDashBoardReport::OnPushTimer()
{
    const int kind = m_nPushKind;
    // Cleared before the push, so a result that arrives later begins a new merge.
    m_nPushKind = 0;
    if (kind != 0) PushCounts(kind);
}

void CDashBoardReport::PushCounts(int kind)
{
    QList<CGraph2DBar*> charts;
    if (kind == kAllDashboardKinds) {
        for (int chartId = 101; chartId <= 104; ++chartId) charts.append(ChartById(chartId));
    } else {
        charts.append(ChartOfKind(kind));
    }
    // A zero point first, so the chart lays itself out afresh before the counts come.
    for (CGraph2DBar* chart : charts) {
        chart->ClearSeriesData();
        // A chart without series has nothing to attach the point to.
        if (!chart->m_lstSeries.isEmpty()) chart->AddDataPoint(chart->m_lstSeries.at(0), 0, QStringLiteral(" "));
        chart->ApplyChartType();
        chart->ClearSeriesData();
    }
    for (CGraph2DBar* chart : charts) {
        int chartKind = KindOfChart(chart->m_nChartId);
        const WindowCounts& counts = m_counts.Of(chartKind);
        // Guards against a chart with fewer than three series, where at(i) would be out of range.
        for (int i = 0; i < std::min<int>(3, chart->m_lstSeries.size()); ++i) {
            chart->AddDataPoint(chart->m_lstSeries.at(i), counts[static_cast<size_t>(i)],
                                i == 0 ? QStringLiteral("") : QString());
        }
        chart->ApplyChartType();
        // One count above zero is enough to show bars: 0, 0, 4 does, 0, 0, 0 does not.
        chart->ShowNoData(counts[0] <= 0 && counts[1] <= 0 && counts[2] <= 0);
    }
    // After a single refresh, the buttons come back except on charts still being counted. After a
    // full count they come back together, unless another full count has begun since.
    if (kind != kAllDashboardKinds) {
        for (const ChartPlace& place : kCharts) {
            if (!m_bChartRefreshing[static_cast<size_t>(place.kind - 1)].load()) {
                ChartById(place.chartId)->RefreshButton()->setEnabled(true);
            }
        }
    } else if (!m_pCountThread.load()) {
        for (int chartId = 101; chartId <= 104; ++chartId) ChartById(chartId)->RefreshButton()->setEnabled(true);
    }
}

void CDashBoardReport::OnBusyTimer() { WriteBusyFlags(m_bCounting.load()); }

// Does nothing until the tab control is registered with the frame.
void CDashBoardReport::WriteBusyFlags(bool busy)
{
    SharedFrame* frame = SharedFrameOfApplication();
    if (frame == nullptr || frame->DomainTabs() == nullptr) return;
    frame->SetDashboardBusy(busy);
    // The registered type has no SetBusy, so the cast asks whether the same object implements it
    // too. If not, only the frame's flag is written.
    if (auto* tabs = dynamic_cast<DomainTabsBusySeam*>(frame->DomainTabs())) tabs->SetBusy(busy);
}

// Blocks the window thread until the worker has ended.
void CDashBoardReport::StopCounting()
{
    const bool wasCounting = m_bCounting.load();
    m_bStop = true;
    JoinWorker();
    // Lowered only after the join: earlier, the worker could miss the stop; left raised, later
    // counts would never deliver a result.
    m_bStop = false;
    ++m_nGeneration;  // a result already on its way is dropped
    m_timer100.stop();
    for (QTimer& timer : m_chartTimers) timer.stop();
    // The pending timers are stopped even when no count was running; the markers and buttons need
    // resetting only when one was.
    if (!wasCounting) return;
    // OnCountFinished would have cleared these, but it now drops the result, so it has to happen
    // here.
    m_pCountThread = false;
    for (auto& marker : m_bChartRefreshing) marker = false;
    m_bCounting = false;
    m_timer2001.stop();
    WriteBusyFlags(false);
    for (int chartId = 101; chartId <= 104; ++chartId) ChartById(chartId)->RefreshButton()->setEnabled(true);
}

void CDashBoardReport::JoinWorker()
{
    if (m_worker.joinable()) m_worker.join();
}

// Lays the charts out two by two with gaps of about 10 pixels. At 1010 by 610 the left column
// covers x 5 to 500 and the right one 510 to 1000; the top row covers y 5 to 300 and the bottom
// one 310 to 610, flush with the lower edge.
void CDashBoardReport::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    const int topY = 5;
    const int topH = h / 2 - 10;
    const int bottomY = h / 2 + 5;
    const int bottomH = h / 2 - 5;
    const int leftX = 5;
    const int leftW = (w - 10) / 2 - 5;
    const int rightX = (w - 10) / 2 + 10;
    const int rightW = (w - 10) - rightX;
    m_chartExpiring->setGeometry(leftX, topY, leftW, topH);
    m_chartExpired->setGeometry(rightX, topY, rightW, topH);
    m_chartBadPassword->setGeometry(leftX, bottomY, leftW, bottomH);
    m_chartChanged->setGeometry(rightX, bottomY, rightW, bottomH);
    for (int chartId = 101; chartId <= 104; ++chartId) ChartById(chartId)->update();
}

void CDashBoardReport::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

// Accepting the event keeps it from travelling on to the parent widget.
void CDashBoardReport::wheelEvent(QWheelEvent* event) { event->accept(); }  // nothing scrolls

}  // namespace ok::console
