// The chart panel on its own: layout, series, the refresh rule.
#include <gtest/gtest.h>

#include "OstrikKestrana/controls/CGraph2DBar.h"

#include <QAccessible>
#include <QBarSet>
#include <QChartView>
#include <QLabel>
#include <QPushButton>

namespace ok::console {
namespace {

class RecordingHost final : public QWidget, public ChartRefreshHost {
public:
    bool AnyChartRefreshing() const override { return refreshing; }
    void StartChartTimer(int chartId, int ms) override { started.append({chartId, ms}); }
    bool refreshing = false;
    QList<std::pair<int, int>> started;
};

TEST(ChartPanel, StartsWithADisabledRefreshButtonAndLaysItselfOut)
{
    QWidget window;
    window.resize(400, 300);
    CGraph2DBar& panel = *new CGraph2DBar(&window);
    EXPECT_FALSE(panel.RefreshButton()->isEnabled());
    EXPECT_EQ(panel.RefreshButton()->toolTip(), "Refresh");
    EXPECT_EQ(panel.NoDataText()->text(), "Data not available");
    EXPECT_TRUE(panel.NoDataText()->isHidden());

    panel.resize(200, 100);
    window.show();
    EXPECT_EQ(panel.GetChartCtrl()->geometry(), QRect(0, 60, 200, 40));
    EXPECT_EQ(panel.RefreshButton()->geometry(), QRect(170, 8, 28, 32));
    EXPECT_EQ(panel.NoDataText()->geometry(), QRect(51, 35, 98, 15));
    // The text fits its place.
    EXPECT_LE(panel.NoDataText()->fontMetrics().horizontalAdvance(panel.NoDataText()->text()), 98);

    panel.ShowNoData(true);
    EXPECT_TRUE(panel.NoDataText()->isVisible());
    EXPECT_FALSE(panel.GetChartCtrl()->isVisible());
    panel.ShowNoData(false);
    EXPECT_FALSE(panel.NoDataText()->isVisible());
    EXPECT_TRUE(panel.GetChartCtrl()->isVisible());
}

TEST(ChartPanel, ClearingRemovesPointsOnlyWhenThereAreAny)
{
    CGraph2DBar panel;
    for (const char* name : {"Within 7 days", "Within 15 days"}) panel.AddBarSeries(name);
    ASSERT_EQ(panel.m_lstSeries.size(), 2);
    EXPECT_EQ(panel.m_lstSeries[1]->label(), "Within 15 days");

    // Points added behind the panel's back stay while it believes it has none.
    panel.m_lstSeries[0]->append(4);
    panel.ClearSeriesData();
    EXPECT_EQ(panel.m_lstSeries[0]->count(), 1);

    panel.AddDataPoint(panel.m_lstSeries[1], 7, QStringLiteral(""));
    EXPECT_TRUE(panel.m_bHasData);
    panel.ApplyChartType();
    panel.ClearSeriesData();
    EXPECT_FALSE(panel.m_bHasData);
    EXPECT_EQ(panel.m_lstSeries[0]->count(), 0);
    EXPECT_EQ(panel.m_lstSeries[1]->count(), 0);
    EXPECT_EQ(panel.m_lstSeries.size(), 2);
}

TEST(ChartPanel, RefreshAsksItsHostOnlyWithAnIdAndWhileNoChartRecounts)
{
    struct Case {
        const char* name;
        bool underHost;
        int chartId;
        bool refreshing;
        bool disabled;  // the button after the click
        bool asked;     // the host's timer started
    };
    const Case cases[] = {
        {"not under a dashboard", false, 101, false, false, false},
        {"no chart id", true, 0, false, false, false},
        {"another chart recounts", true, 102, true, true, false},
        {"free to recount", true, 103, false, true, true},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        QWidget plain;
        auto* panel = new CGraph2DBar(c.underHost ? static_cast<QWidget*>(&host) : &plain);
        panel->m_nChartId = c.chartId;
        host.refreshing = c.refreshing;
        panel->RefreshButton()->setEnabled(true);
        panel->RefreshButton()->click();
        EXPECT_EQ(!panel->RefreshButton()->isEnabled(), c.disabled) << c.name;
        const QList<std::pair<int, int>> asked{{c.chartId, 300}};
        EXPECT_EQ(host.started, (c.asked ? asked : QList<std::pair<int, int>>())) << c.name;
    }
}

TEST(ChartPanel, TellsAccessibilityToolsItsTitleAndValues)
{
    CGraph2DBar panel;
    panel.m_strTitle = "Soon to expire";
    for (const char* name : {"Within 7 days", "Within 15 days", "Within 30 days"}) panel.AddBarSeries(name);
    panel.ApplyChartType();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&panel);
    EXPECT_EQ(face->text(QAccessible::Name), "Soon to expire");
    EXPECT_EQ(face->text(QAccessible::Description), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel.RefreshButton())->text(QAccessible::Name), "Refresh");

    const double counts[] = {6, 3, 10};
    for (int i = 0; i < 3; ++i) panel.AddDataPoint(panel.m_lstSeries.at(i), counts[i], " ");
    panel.ApplyChartType();
    panel.ShowNoData(false);
    const QString values = "Within 7 days: 6\nWithin 15 days: 3\nWithin 30 days: 10";
    EXPECT_EQ(face->text(QAccessible::Description), values);
    // The chart, which takes the focus, tells the same.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(panel.GetChartCtrl());
    EXPECT_EQ(chart->text(QAccessible::Name), "Soon to expire");
    EXPECT_EQ(chart->text(QAccessible::Description), values);

    // A recount that finds nothing.
    panel.ClearSeriesData();
    for (int i = 0; i < 3; ++i) panel.AddDataPoint(panel.m_lstSeries.at(i), 0, " ");
    panel.ApplyChartType();
    panel.ShowNoData(true);
    EXPECT_EQ(face->text(QAccessible::Description), "Data not available");
    EXPECT_EQ(chart->text(QAccessible::Description), "Data not available");
}

}  // namespace
}  // namespace ok::console
