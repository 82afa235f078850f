// The chart panel on its own: layout, series, the refresh rule.
#include <gtest/gtest.h>

#include "OstrikKestrana/controls/CGraph2DBar.h"
#include "support/gui/Screenshots.h"

#include <QAccessible>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QChartView>
#include <QLabel>
#include <QPushButton>

namespace ok::console {
namespace {

// Plays the dashboard above a panel: it answers from a plain flag whether a chart is recounting,
// and records each timer request as id and delay without starting a timer. Being a QWidget as
// well, it can be the panel's parent.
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
    // isHidden is asked because the window is not shown yet: isVisible would be false for any
    // child now and prove nothing.
    EXPECT_TRUE(panel.NoDataText()->isHidden());

    panel.resize(200, 100);
    window.show();
    // At 200 x 100 the chart gets what is left below a band of 60, so 40 in height. The button
    // ends 2 pixels before the right edge (170 + 28 = 198), and the text of width 98 is centred:
    // (200 - 98) / 2 = 51.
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
    // The direct append went past AddDataPoint, so m_bHasData is still false and this call leaves
    // the point alone.
    panel.ClearSeriesData();
    EXPECT_EQ(panel.m_lstSeries[0]->count(), 1);

    panel.AddDataPoint(panel.m_lstSeries[1], 7, QStringLiteral(""));
    EXPECT_TRUE(panel.m_bHasData);
    panel.ApplyChartType();
    panel.ClearSeriesData();
    EXPECT_FALSE(panel.m_bHasData);
    EXPECT_EQ(panel.m_lstSeries[0]->count(), 0);
    EXPECT_EQ(panel.m_lstSeries[1]->count(), 0);
    // Clearing empties the series but keeps them, so the pointers in m_lstSeries can be filled
    // again by the next count.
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
    // The button and the request are separate results: while another chart recounts, the click
    // still disables the button but starts no timer. Without a host or an id the click changes
    // neither.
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
        // A new panel's button is disabled, and click() does nothing on a disabled button.
        panel->RefreshButton()->setEnabled(true);
        panel->RefreshButton()->click();
        EXPECT_EQ(!panel->RefreshButton()->isEnabled(), c.disabled) << c.name;
        // The request carries the chart's id and a delay of 300 ms, so the last case expects
        // exactly {103, 300}.
        const QList<std::pair<int, int>> asked{{c.chartId, 300}};
        EXPECT_EQ(host.started, (c.asked ? asked : QList<std::pair<int, int>>())) << c.name;
    }
}

TEST(ChartPanel, TellsAccessibilityToolsItsTitleAndValues)
{
    CGraph2DBar panel;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&panel);
    QAccessibleInterface* refresh = QAccessible::queryAccessibleInterface(panel.RefreshButton());
    EXPECT_EQ(refresh->text(QAccessible::Name), "Refresh");
    // Named by its title at once, before any series or count; the refresh
    // button after its chart.
    panel.SetTitle("Soon to expire");
    EXPECT_EQ(face->text(QAccessible::Name), "Soon to expire");
    EXPECT_EQ(refresh->text(QAccessible::Name), "Refresh Soon to expire");
    for (const char* name : {"Within 7 days", "Within 15 days", "Within 30 days"}) panel.AddBarSeries(name);
    panel.ApplyChartType();
    EXPECT_EQ(face->text(QAccessible::Name), "Soon to expire");
    // Series without points give an empty description, not lines with zeros.
    EXPECT_EQ(face->text(QAccessible::Description), "");
    EXPECT_EQ(refresh->text(QAccessible::Name), "Refresh Soon to expire");

    const double counts[] = {6, 3, 10};
    for (int i = 0; i < 3; ++i) panel.AddDataPoint(panel.m_lstSeries.at(i), counts[i], " ");
    panel.ApplyChartType();
    panel.ShowNoData(false);
    const QString values = "Within 7 days: 6\nWithin 15 days: 3\nWithin 30 days: 10";
    // Each series gives one line in the order it was added, and a whole count is written without
    // decimals although the points are doubles.
    EXPECT_EQ(face->text(QAccessible::Description), values);
    // The chart inside the panel tells the same.
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(panel.GetChartCtrl());
    EXPECT_EQ(chart->text(QAccessible::Name), "Soon to expire");
    EXPECT_EQ(chart->text(QAccessible::Description), values);

    // A recount that finds nothing.
    panel.ClearSeriesData();
    for (int i = 0; i < 3; ++i) panel.AddDataPoint(panel.m_lstSeries.at(i), 0, " ");
    panel.ApplyChartType();
    // The three points of value 0 exist at this moment, yet the message replaces them: a listener
    // hears that there is no data, not "Within 7 days: 0".
    panel.ShowNoData(true);
    EXPECT_EQ(face->text(QAccessible::Description), "Data not available");
    EXPECT_EQ(chart->text(QAccessible::Description), "Data not available");
}

// The panel's width in the frame at its smallest (800 x 650) and at 1000 x 700.
constexpr int kNarrowPanel = 220;
constexpr int kWidePanel = 490;

TEST(ChartPanelLayout, TitlesAreWholeInANarrowPanelAndAsDrawnInAWideOne)
{
    // Every size measured below depends on the font, so the fonts are chosen before the first
    // layout.
    ok::test::UseConsoleFonts();
    for (const char* title :
         {"Users with password expiring within 30 days", "Users with bad password attempt in last 30 days",
          "Users with password expired in last 30 days", "Users that changed their password in last 30 days"}) {
        const QString text = QString::fromLatin1(title);
        const ChartTitleLayout wide = FitChartTitle(text, kWidePanel);
        // A QRect made from two points includes both, so at width 490 the title covers x 40 to 465
        // and y 10 to 40, which is 426 x 31 pixels.
        EXPECT_EQ(wide.rect, QRect(QPoint(40, 10), QPoint(kWidePanel - 25, 40))) << title;
        EXPECT_EQ(wide.font.pixelSize(), 14) << title;

        const ChartTitleLayout narrow = FitChartTitle(text, kNarrowPanel);
        // Measures the wrapped title independently of the layout's own result: the width is the
        // one returned, and a height of 1000 leaves room for as many lines as the text needs.
        const QRect needed =
            QFontMetrics(narrow.font)
                .boundingRect(QRect(0, 0, narrow.rect.width(), 1000), Qt::AlignLeft | Qt::TextWordWrap, text);
        EXPECT_LE(needed.height(), narrow.rect.height()) << title;
        // Word wrap cannot break a single long word; it would make the needed rectangle wider than
        // the place, which the height check alone would miss.
        EXPECT_LE(needed.width(), narrow.rect.width()) << title;
        EXPECT_GE(narrow.font.pixelSize(), 10) << title;
        // right() is the last pixel inside the rectangle, so in a panel of 220 the title must end
        // at 189 or earlier; the button starts 30 pixels before the panel's edge.
        EXPECT_LT(narrow.rect.right(), kNarrowPanel - 30) << "clear of the refresh button: " << title;
        EXPECT_LT(narrow.rect.bottom(), 44) << "above the line under the band: " << title;
    }
}

TEST(ChartPanelLayout, LegendEntriesWrapRatherThanBeingCut)
{
    QFont font;
    font.setPixelSize(10);
    const QStringList names{"Within 7 days", "Within 15 days", "Within 30 days"};
    // The three entries fit side by side in 490 - 8 = 482 pixels, but need a second row in 220 - 8
    // = 212.
    EXPECT_EQ(ChartLegendRows(names, font, kWidePanel - 8), 1);
    EXPECT_EQ(ChartLegendRows(names, font, kNarrowPanel - 8), 2);
    EXPECT_EQ(ChartLegendRows(names, font, 312), 2);  // a panel the chart's own row would cut short
    EXPECT_EQ(ChartLegendRows(names, font, 60), 3);   // never fewer than one entry a row
}

TEST(ChartPanelLayout, ValueAxisStepsFitThePlotHeight)
{
    struct Case {
        double top;
        qreal plotHeight;
        double upper;
        double step;
    };
    const Case cases[] = {
        {12, 200, 16, 4},        // room for four intervals: the highest bar below the top line
        {12, 60, 24, 12},        // a low plot: two intervals, each label whole
        {0, 200, 1, 1},          // nothing counted
        {1212, 30, 2424, 1212},  // never fewer than two intervals
        {5, 200, 8, 2},
    };
    for (const Case& c : cases) {
        // Both ends follow from the number of intervals: 12 at height 200 gives four steps of 4 up
        // to 16, while at height 60 it gives two steps of 12 up to 24. The upper end lies above
        // the highest value in each case, and a top of 0 still gives the range 0 to 1, so the axis
        // is never empty. The figures are whole numbers, which doubles hold exactly, so EXPECT_EQ
        // is enough.
        const ValueAxisRange range = FitValueAxisRange(c.top, c.plotHeight, 12);
        EXPECT_EQ(range.upper, c.upper) << c.top << " in " << c.plotHeight;
        EXPECT_EQ(range.step, c.step) << c.top << " in " << c.plotHeight;
    }
}

TEST(ChartPanelLayout, ANarrowPanelKeepsItsLegendInsideTheChart)
{
    QWidget window;
    CGraph2DBar& panel = *new CGraph2DBar(&window);
    for (const char* name : {"Within 7 days", "Within 15 days", "Within 30 days"}) panel.AddBarSeries(name);
    window.resize(kNarrowPanel, 217);
    panel.resize(kNarrowPanel, 217);
    window.show();
    // The legend's geometry is relative to the chart, not to the panel, so the area to compare
    // with starts at (0, 0).
    const QRectF chart(QPointF(0, 0), panel.GetChartCtrl()->size());
    EXPECT_FALSE(panel.GetChart()->legend()->isAttachedToChart());
    EXPECT_TRUE(chart.contains(panel.GetChart()->legend()->geometry()));
    // A detached legend no longer takes part in the chart's own layout, so the plot area has to be
    // kept above it explicitly or the bars would run under the entries.
    EXPECT_LE(panel.GetChart()->plotArea().bottom(), panel.GetChart()->legend()->geometry().top());

    panel.resize(kWidePanel, 300);  // wide again: one row, placed by the chart
    // The resize alone must undo the detaching; a legend left detached would keep the place
    // computed for the narrow panel.
    EXPECT_TRUE(panel.GetChart()->legend()->isAttachedToChart());
    EXPECT_EQ(panel.GetChart()->legend()->alignment(), Qt::AlignBottom);
}

}  // namespace
}  // namespace ok::console
