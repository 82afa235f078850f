#include "OstrikKestrana/controls/CGraph2DBar.h"

#include "OstrikKestrana/controls/AccessibleNames.h"
#include "OstrikKestrana/resources/DashboardResources.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QFrame>
#include <QLegend>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace ok::console {
namespace {

constexpr int kChartTop = 60;
constexpr int kChartMargin = 4;
constexpr int kHeaderLineY = 44;  // under the header band
constexpr int kNoDataWidth = 98;
constexpr int kNoDataHeight = 15;
constexpr int kRefreshDelayMs = 300;
const QColor kNoDataColour(128, 128, 128);

// The largest pixel size, from 11 down, at which TEXT fits WIDTH.
QFont FittingFont(QFont font, const QString& text, int width)
{
    for (int size = 11; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= width) break;
    }
    return font;
}

// The band's title line as painted at the full size of the panel.
constexpr int kTitleLeft = 40;
constexpr int kTitleTop = 10;
constexpr int kTitleBottom = 40;
constexpr int kTitlePixels = 14;
constexpr int kSmallestTitlePixels = 9;

bool TitleFits(const QString& title, const QFont& font, const QRect& rect)
{
    const QRect needed =
        QFontMetrics(font).boundingRect(QRect(0, 0, rect.width(), 10000), Qt::AlignLeft | Qt::TextWordWrap, title);
    return needed.width() <= rect.width() && needed.height() <= rect.height();
}

}  // namespace

ChartTitleLayout FitChartTitle(const QString& title, int panelWidth)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(kTitlePixels);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    const QRect line(QPoint(kTitleLeft, kTitleTop), QPoint(panelWidth - 25, kTitleBottom));
    if (TitleFits(title, font, line)) return {line, font};
    // A narrow panel: the whole band between the picture, the button and the line under it.
    const QRect band(QPoint(kTitleLeft, 2), QPoint(panelWidth - 33, kHeaderLineY - 2));
    for (int size = kTitlePixels - 1; size > kSmallestTitlePixels; --size) {
        font.setPixelSize(size);
        if (TitleFits(title, font, band)) return {band, font};
    }
    font.setPixelSize(kSmallestTitlePixels);
    return {band, font};
}

int ChartLegendRows(const QStringList& names, const QFont& font, int width)
{
    // An entry is its marker (about a line high), its text and the spacing
    // around them; a row starts a little in from the edge.
    const QFontMetrics metrics(font);
    constexpr int kRowStart = 16;
    int rows = 1;
    int x = kRowStart;
    for (const QString& name : names) {
        const int entry = metrics.horizontalAdvance(name) + metrics.height() + 12;
        if (x + entry > width && x > kRowStart) {
            ++rows;
            x = kRowStart;
        }
        x += entry;
    }
    if (rows == 1) {
        // Laid out by the chart itself, one row needs more room than our own
        // rows do: the chart cuts the names short ("Within 30 da...") well
        // before their bare widths fill the row.
        int oneRow = kRowStart;
        for (const QString& name : names) oneRow += metrics.horizontalAdvance(name) + metrics.height() + 24;
        if (oneRow > width && names.size() > 1) rows = 2;
    }
    return rows;
}

ValueAxisRange FitValueAxisRange(double top, qreal plotHeight, int labelHeight)
{
    // A label needs its own height and as much again to the next one, or the
    // axis cuts them all short.
    const int fitting = labelHeight > 0 ? static_cast<int>(plotHeight / (2.0 * labelHeight)) : 4;
    const int intervals = std::clamp(fitting, 2, 4);
    const double step = std::max(1.0, std::ceil(top / (intervals - 1)));
    return {step * (std::ceil(top / step) + 1), step};
}

CGraph2DBar::CGraph2DBar(QWidget* parent) : QWidget(parent)
{
    EnsureDashboardResources();
    setObjectName(QStringLiteral("chartPanel"));
    setAutoFillBackground(false);
    // The panel is the chart's one Tab stop: its name is the title, its
    // description the counts; the view inside it takes no focus of its own.
    setFocusPolicy(Qt::TabFocus);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("chartPicture"));
    m_picture->setPixmap(QPixmap(QStringLiteral(":/dashboard/userfigure.png")));
    m_picture->setGeometry(3, 3, 32, 32);

    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("chartHeaderLine"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);

    m_stcNoData = new QLabel(QStringLiteral("Data not available"), this);
    m_stcNoData->setObjectName(QStringLiteral("noDataText"));
    m_stcNoData->setAlignment(Qt::AlignCenter);
    m_stcNoData->setFont(FittingFont(m_stcNoData->font(), m_stcNoData->text(), kNoDataWidth));
    QPalette grey = m_stcNoData->palette();
    grey.setColor(QPalette::WindowText, kNoDataColour);
    m_stcNoData->setPalette(grey);
    m_stcNoData->hide();

    // The chart: one bar series whose bar sets are the panel's series, so
    // the sets stand side by side in one category and each has its legend entry.
    m_chart = new QChart();
    m_chart->setTitle(QString());  // the panel paints the title
    m_chart->setBackgroundRoundness(0);
    m_chart->setDropShadowEnabled(false);
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    // Small margins and legend text, so the three names fit a narrow panel.
    m_chart->setMargins(QMargins(kChartMargin, kChartMargin, kChartMargin, kChartMargin));
    QFont legendFont = m_chart->legend()->font();
    legendFont.setPixelSize(10);
    m_chart->legend()->setFont(legendFont);
    m_bars = new QBarSeries(m_chart);
    m_chart->addSeries(m_bars);
    m_categoryAxis = new QBarCategoryAxis(m_chart);
    m_valueAxis = new QValueAxis(m_chart);
    m_valueAxis->setLabelFormat(QStringLiteral("%d"));
    m_chart->addAxis(m_categoryAxis, Qt::AlignBottom);
    m_chart->addAxis(m_valueAxis, Qt::AlignLeft);
    m_bars->attachAxis(m_categoryAxis);
    m_bars->attachAxis(m_valueAxis);
    FitValueAxis();
    // The steps follow the height the chart leaves its plot.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { FitValueAxis(); });
    m_wndChart = new QChartView(m_chart, this);
    m_wndChart->setObjectName(QStringLiteral("chartView"));
    m_wndChart->setFocusPolicy(Qt::NoFocus);
    // Nor does its drawing area, which the view gives the click focus to:
    // a click would put the focus on the view.
    m_wndChart->viewport()->setFocusPolicy(Qt::NoFocus);
    InstallViewportNames();
    m_wndChart->setRenderHint(QPainter::Antialiasing);
    // The panel decides the chart's size, however small.
    m_chart->setMinimumSize(0, 0);
    m_wndChart->setMinimumSize(0, 0);
    m_wndChart->setFrameShape(QFrame::NoFrame);
    m_wndChart->setBackgroundBrush(Qt::white);
    connect(m_bars, &QBarSeries::hovered, this, [this](bool status, int index, QBarSet* set) {
        if (!status || !m_bTooltips || set == nullptr) {
            QToolTip::hideText();
            return;
        }
        QToolTip::showText(QCursor::pos(), QStringLiteral("%1: %2").arg(set->label()).arg(set->at(index)), m_wndChart);
    });

    m_btnRefresh = new QPushButton(this);
    m_btnRefresh->setObjectName(QStringLiteral("refreshButton"));
    m_btnRefresh->setFlat(true);
    m_btnRefresh->setAutoDefault(false);
    m_btnRefresh->setIcon(QIcon(QStringLiteral(":/dashboard/refresh.png")));
    m_btnRefresh->setIconSize(QSize(24, 24));
    m_btnRefresh->setToolTip(QStringLiteral("Refresh"));
    m_btnRefresh->setCursor(Qt::PointingHandCursor);
    QPalette white = m_btnRefresh->palette();
    white.setColor(QPalette::Button, Qt::white);
    m_btnRefresh->setPalette(white);
    m_btnRefresh->setEnabled(false);
    connect(m_btnRefresh, &QPushButton::clicked, this, &CGraph2DBar::OnRefresh);
    UpdateAccessibleText();
}

void CGraph2DBar::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateAccessibleText();
    update();
}

void CGraph2DBar::ClearSeriesData()
{
    if (!m_bHasData) return;
    for (QBarSet* series : m_lstSeries) series->remove(0, series->count());
    m_categories.clear();
    m_categoryAxis->clear();
    m_bHasData = false;
    UpdateAccessibleText();
}

void CGraph2DBar::AddBarSeries(const QString& name)
{
    auto* series = new QBarSet(name);
    m_bars->append(series);  // the chart owns it
    m_lstSeries.append(series);
    PlaceLegend();
}

void CGraph2DBar::AddDataPoint(QBarSet* series, double value, const QString& category)
{
    if (series == nullptr) return;
    const int index = series->count();
    series->append(value);
    if (!category.isNull()) {
        while (m_categories.size() <= index) m_categories.append(QStringLiteral(""));
        m_categories[index] = category;
    }
    m_bHasData = true;
}

void CGraph2DBar::ApplyChartType()
{
    m_bTooltips = true;
    m_bars->setLabelsVisible(true);
    m_bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    m_bars->setLabelsFormat(QStringLiteral("@value"));
    m_bars->setLabelsPrecision(10);
    for (QBarSet* series : m_lstSeries) series->setLabelColor(Qt::black);
    // Fill style 5 is the bars' default style: nothing to change.
    int points = 0;
    for (const QBarSet* series : m_lstSeries) points = std::max<int>(points, series->count());
    QStringList categories = m_categories;
    while (categories.size() < points) categories.append(QStringLiteral(""));
    if (categories.isEmpty()) categories.append(QStringLiteral(""));
    if (m_categoryAxis->categories() != categories) {
        m_categoryAxis->clear();
        // A category axis needs distinct names; blanks of different length look alike.
        for (int i = 0; i < categories.size(); ++i) {
            QString name = categories[i];
            while (m_categoryAxis->categories().contains(name)) name += QLatin1Char(' ');
            m_categoryAxis->append(name);
        }
    }
    FitValueAxis();
    m_wndChart->update();
    UpdateAccessibleText();
}

void CGraph2DBar::FitValueAxis()
{
    double top = 0;
    for (const QBarSet* series : m_lstSeries) {
        for (int i = 0; i < series->count(); ++i) top = std::max(top, series->at(i));
    }
    const ValueAxisRange range =
        FitValueAxisRange(top, m_chart->plotArea().height(), QFontMetrics(m_valueAxis->labelsFont()).height());
    if (m_valueAxis->max() == range.upper && m_valueAxis->tickInterval() == range.step) return;
    m_valueAxis->setRange(0, range.upper);
    m_valueAxis->setTickType(QValueAxis::TicksDynamic);
    m_valueAxis->setTickAnchor(0);
    m_valueAxis->setTickInterval(range.step);
}

void CGraph2DBar::PlaceLegend()
{
    QStringList names;
    for (const QBarSet* series : m_lstSeries) names.append(series->label());
    QLegend* legend = m_chart->legend();
    const int width = m_wndChart->width() - 2 * kChartMargin;
    const int rows = ChartLegendRows(names, legend->font(), width);
    if (rows <= 1) {
        if (!legend->isAttachedToChart()) legend->attachToChart();
        legend->setAlignment(Qt::AlignBottom);
        m_chart->setMargins(QMargins(kChartMargin, kChartMargin, kChartMargin, kChartMargin));
        return;
    }
    // A narrow chart: the entries in rows under the plot, the plot kept clear
    // of them. (The chart itself would put them in one row and cut each short.)
    const int height = rows * (QFontMetrics(legend->font()).height() + 12) + 6;
    if (legend->isAttachedToChart()) legend->detachFromChart();
    legend->setAlignment(Qt::AlignTop);  // rows from the top of its place down
    legend->setGeometry(QRectF(kChartMargin, std::max(0, m_wndChart->height() - height - kChartMargin), width, height));
    legend->update();
    m_chart->setMargins(QMargins(kChartMargin, kChartMargin, kChartMargin, height + kChartMargin));
}

void CGraph2DBar::ShowNoData(bool noData)
{
    m_stcNoData->setVisible(noData);
    m_wndChart->setVisible(!noData);
    if (noData) m_stcNoData->update();
    UpdateAccessibleText();
}

QString CGraph2DBar::ValuesText() const
{
    if (!m_stcNoData->isHidden()) return m_stcNoData->text();
    QStringList values;
    for (const QBarSet* series : m_lstSeries) {
        for (int i = 0; i < series->count(); ++i) {
            values.append(QStringLiteral("%1: %2").arg(series->label()).arg(series->at(i)));
        }
    }
    return values.join(QLatin1Char('\n'));
}

void CGraph2DBar::UpdateAccessibleText()
{
    // The panel and its chart tell the same.
    const QString values = ValuesText();
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_wndChart)}) {
        widget->setAccessibleName(m_strTitle);
        widget->setAccessibleDescription(values);
    }
    // Four charts, four Refresh buttons: each says which chart it counts again.
    const QString refresh = m_btnRefresh->toolTip();
    m_btnRefresh->setAccessibleName(m_strTitle.isEmpty() ? refresh : refresh + QLatin1Char(' ') + m_strTitle);
}

void CGraph2DBar::OnRefresh()
{
    auto* host = dynamic_cast<ChartRefreshHost*>(parentWidget());
    if (host == nullptr || m_nChartId == 0) return;
    m_btnRefresh->setEnabled(false);
    // One recount at a time: the owner enables the button again when the
    // running one has been shown.
    if (!host->AnyChartRefreshing()) host->StartChartTimer(m_nChartId, kRefreshDelayMs);
}

void CGraph2DBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const ChartTitleLayout title = FitChartTitle(m_strTitle, width());
    painter.setFont(title.font);
    painter.setPen(Qt::black);
    painter.setClipRect(title.rect);  // nothing past the band, whatever the title
    painter.drawText(title.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_strTitle);
    if (hasFocus()) {
        // The keyboard user's mark: a focus frame round the header band (the
        // chart covers the rest of the panel).
        painter.setClipping(false);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = QRect(1, 1, width() - 2, kHeaderLineY - 2);
        frame.state |= QStyle::State_KeyboardFocusChange;
        frame.backgroundColor = Qt::white;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

void CGraph2DBar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void CGraph2DBar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CGraph2DBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    m_wndChart->setGeometry(0, kChartTop, cx, cy - kChartTop);
    PlaceLegend();
    m_line->setGeometry(0, kHeaderLineY, cx, 2);
    m_picture->update();
    m_btnRefresh->setGeometry(cx - 30, 8, 28, 32);
    m_stcNoData->setGeometry(cx / 2 - kNoDataWidth / 2, cy / 2 - kNoDataHeight, kNoDataWidth, kNoDataHeight);
}

}  // namespace ok::console
