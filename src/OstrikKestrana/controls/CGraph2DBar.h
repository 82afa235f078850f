#pragma once

// One bar chart of the dashboard: a white header band with a picture, the
// title and a refresh button, and below it the chart, or the text "Data not
// available" in its place. The owner makes the series, fills them and
// switches between chart and text; the panel lays out, paints, sets up the
// chart and asks its owner for a recount when the refresh button is pressed.

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QFrame;
class QLabel;
class QPushButton;
class QValueAxis;

namespace ok::console {

// What a panel needs of its owner to ask for a recount. A panel whose parent
// is not one ignores its refresh button.
class ChartRefreshHost {
public:
    virtual ~ChartRefreshHost() = default;
    // True while any panel's own recount runs.
    virtual bool AnyChartRefreshing() const = 0;
    // Starts the owner's timer CHART_ID (the panel's m_nChartId) with MS.
    virtual void StartChartTimer(int chartId, int ms) = 0;
};

// Where the title is painted and in which font: the band's 30-pixel line
// from (40, 10) at 14 pixels when the title fits there; otherwise the whole
// band beside the picture and the button, in the largest font (down to 9
// pixels) at which the wrapped title fits it whole.
struct ChartTitleLayout {
    QRect rect;
    QFont font;
};
ChartTitleLayout FitChartTitle(const QString& title, int panelWidth);

// How many rows under the chart the legend entries NAMES take in WIDTH
// pixels, each entry whole: 1 when they fit one row.
int ChartLegendRows(const QStringList& names, const QFont& font, int width);

// The value axis of a chart whose highest bar is TOP: whole steps, at most
// as many intervals as labels of LABEL_HEIGHT fit PLOT_HEIGHT with room
// between them (never more than four), and room above the highest bar for
// its value.
struct ValueAxisRange {
    double upper;
    double step;
};
ValueAxisRange FitValueAxisRange(double top, qreal plotHeight, int labelHeight);

class CGraph2DBar : public QWidget {
    Q_OBJECT
public:
    explicit CGraph2DBar(QWidget* parent = nullptr);

    QChart* GetChart() const { return m_chart; }
    QChartView* GetChartCtrl() const { return m_wndChart; }
    QPushButton* RefreshButton() const { return m_btnRefresh; }
    QLabel* NoDataText() const { return m_stcNoData; }

    // The title painted in the band. From then on it names the panel for
    // accessibility tools (also before its first count) and the refresh
    // button after its chart: "Refresh " and the title.
    void SetTitle(const QString& title);
    // Removes every data point of every series, when there are any.
    void ClearSeriesData();
    // Appends a bar series named NAME (a legend entry) to the chart and to m_lstSeries.
    void AddBarSeries(const QString& name);
    // Adds VALUE as the next point of SERIES (an entry of m_lstSeries) and
    // sets m_bHasData; a non-null CATEGORY names the point's place on the axis.
    void AddDataPoint(QBarSet* series, double value, const QString& category = QString());
    // Value labels and tooltips on, the axes fitted to the points, redrawn.
    void ApplyChartType();
    // True: "Data not available" in place of the chart; false: the chart.
    void ShowNoData(bool noData);
    // What the panel shows, as a screen reader reads it: "Data not available",
    // or each series' name and value ("Within 7 days: 6"), one per line.
    QString ValuesText() const;

    // The refresh button: asks the owner for a recount of this chart.
    void OnRefresh();

    int m_nChartType = 5;  // the bars' fill style; 5, the default style, is the only one used
    bool m_bHasData = false;
    int m_nChartId = 0;           // the owner's timer the refresh button starts; 0 switches it off
    QString m_strTitle;           // set through SetTitle
    QList<QBarSet*> m_lstSeries;  // owned by the chart, in the order of AddBarSeries

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void FitValueAxis();
    void PlaceLegend();
    // Tells accessibility tools the title and what the chart shows now, and
    // names the refresh button after the chart.
    void UpdateAccessibleText();

    bool m_bTooltips = false;  // the bars tell their value under the mouse
    QChart* m_chart = nullptr;
    QChartView* m_wndChart = nullptr;
    QBarSeries* m_bars = nullptr;
    QBarCategoryAxis* m_categoryAxis = nullptr;
    QValueAxis* m_valueAxis = nullptr;
    QStringList m_categories;
    QLabel* m_picture = nullptr;
    QFrame* m_line = nullptr;
    QLabel* m_stcNoData = nullptr;
    QPushButton* m_btnRefresh = nullptr;
};

}  // namespace ok::console
