/*
 * Builds the header once, in the constructor, at fixed pixel positions and leaves to resizeEvent
 * only what depends on the page's size. The paint handler draws the white ground and the rule, and
 * the labels and the body are child widgets that appear on top of it. A new domain and the request
 * to stop pass straight to the body, so the page keeps no counting state of its own.
 */
#include "OstrikKestrana/dashboard/CDomainDashboard.h"

#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "OstrikKestrana/resources/DashboardResources.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace ok::console {
namespace {

// In pixels from the top of the page. The subtitle starts at 25 and is 40 high, so it ends just
// above the rule at 65; the body follows 15 pixels below the rule.
constexpr int kRuleY = 65;
constexpr int kBodyTop = 80;

// The colour goes in through the palette's WindowText role, with which QLabel draws plain text.
// PARENT owns the label and deletes it.
QLabel* MakeLabel(const QString& text, const char* name, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

CDomainDashboard::CDomainDashboard(const ConsoleServices& services, QWidget* parent) : QWidget(parent)
{
    // Comes before the picture is loaded from its ":/" path: a pixmap of a resource that is not
    // registered is null, and the label would stay blank.
    EnsureDashboardResources();
    setObjectName(QStringLiteral("dashboardPage"));
    m_dashBoardReport = new CDashBoardReport(services, this);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("dashboardPicture"));
    m_picture->setPixmap(QPixmap(QStringLiteral(":/dashboard/dashboard.png")));
    m_picture->setGeometry(23, 5, 40, 38);

    QFont header(QStringLiteral("Arial"));
    header.setPixelSize(20);
    header.setBold(true);
    header.setStyleHint(QFont::SansSerif);
    m_stcTitle = MakeLabel(QStringLiteral("Dashboard Reports"), "dashboardTitle", header, Qt::black, this);
    // The height follows the font really in use, since a substitute for Arial may be taller, but
    // is never below 16 pixels.
    m_stcTitle->setGeometry(71, 3, 584, std::max(16, m_stcTitle->sizeHint().height()));

    QFont subtitle(QStringLiteral("Verdana"));
    subtitle.setPixelSize(13);
    subtitle.setItalic(true);
    subtitle.setStyleHint(QFont::SansSerif);
    m_stcSubtitle =
        MakeLabel(QStringLiteral("A quick snapshot of all vital informations of Domain to make swift decisions."),
                  "dashboardSubtitle", subtitle, QColor(128, 128, 128), this);
    m_stcSubtitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_stcSubtitle->setWordWrap(true);  // two lines on a narrow page rather than a cut sentence
    // Enter and Esc do nothing here (keyPressEvent); Alt combinations neither.
    new AltKeysGoNowhere(this);
}

void CDomainDashboard::SetDomain(const QString& domain) { m_dashBoardReport->SetDomain(domain); }

void CDomainDashboard::StopWorkers() { m_dashBoardReport->StopCounting(); }

void CDomainDashboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(0, kRuleY, width(), kRuleY);
}

void CDomainDashboard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = event->size().width();
    const int cy = event->size().height();
    // A page 600 pixels high leaves 520 for the body.
    m_dashBoardReport->setGeometry(0, kBodyTop, cx, cy - kBodyTop);
    m_stcSubtitle->setGeometry(70, 25, cx - 70, 40);
}

void CDomainDashboard::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();  // neither closes nor triggers anything
            return;
        // The base class ignores an ordinary key, so it travels on to the parent widget; an
        // accepted key stops here.
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace ok::console
