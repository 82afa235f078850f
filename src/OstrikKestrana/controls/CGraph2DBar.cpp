#include "OstrikKestrana/controls/CGraph2DBar.h"

#include "OstrikKestrana/dashboard/DashboardResources.h"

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
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

namespace ok::console {
namespace {

constexpr int kChartTop = 60;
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

}  // namespace

CGraph2DBar::CGraph2DBar(QWidget* parent) : QWidget(parent)
{
    EnsureDashboardResources();
    setObjectName(QStringLiteral("chartPanel"));
    setAutoFillBackground(false);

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
    m_chart->setMargins(QMargins(4, 4, 4, 4));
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
    m_wndChart = new QChartView(m_chart, this);
    m_wndChart->setObjectName(QStringLiteral("chartView"));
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
    m_btnRefresh->setAccessibleName(m_btnRefresh->toolTip());
    m_btnRefresh->setCursor(Qt::PointingHandCursor);
    QPalette white = m_btnRefresh->palette();
    white.setColor(QPalette::Button, Qt::white);
    m_btnRefresh->setPalette(white);
    m_btnRefresh->setEnabled(false);
    connect(m_btnRefresh, &QPushButton::clicked, this, &CGraph2DBar::OnRefresh);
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
    // Whole steps, few enough for the labels of a small chart, and room above
    // the highest bar for its label.
    const double step = std::max(1.0, std::ceil(top / 3.0));
    const double upper = step * (std::ceil(top / step) + 1);
    m_valueAxis->setRange(0, upper);
    m_valueAxis->setTickType(QValueAxis::TicksDynamic);
    m_valueAxis->setTickAnchor(0);
    m_valueAxis->setTickInterval(step);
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
    // The panel and its chart (the part that takes the focus) tell the same.
    const QString values = ValuesText();
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_wndChart)}) {
        widget->setAccessibleName(m_strTitle);
        widget->setAccessibleDescription(values);
    }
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
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRect titleRect(QPoint(40, 10), QPoint(width() - 25, 40));
    painter.setClipRect(titleRect);  // a title longer than the band is cut
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_strTitle);
}

void CGraph2DBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    m_wndChart->setGeometry(0, kChartTop, cx, cy - kChartTop);
    m_line->setGeometry(0, kHeaderLineY, cx, 2);
    m_picture->update();
    m_btnRefresh->setGeometry(cx - 30, 8, 28, 32);
    m_stcNoData->setGeometry(cx / 2 - kNoDataWidth / 2, cy / 2 - kNoDataHeight, kNoDataWidth, kNoDataHeight);
}

}  // namespace ok::console
