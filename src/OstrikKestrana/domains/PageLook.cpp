/*
 * Supplies fonts, white backgrounds, lines and the caption band to the pages, so that they look
 * alike. Font sizes are in pixels, not points.
 */
#include "OstrikKestrana/domains/PageLook.h"

#include <QFrame>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace ok::console {

QFont PageTitleFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(26);
    font.setBold(true);
    return font;
}

QFont PageSubtitleFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

QFont HintFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(10);
    return font;
}

void MakeWhite(QWidget* widget)
{
    // A child widget does not paint its palette's Window colour unless this is set.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
}

QFrame* MakeEtchedLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void PaintCaptionBand(QPainter& painter, const QRect& band, const QWidget& owner)
{
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(151, 149, 178));
    painter.fillRect(band, gradient);
    painter.setPen(owner.palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel past the rectangle's size, hence the -1: a band 100
    // wide starting at 0 is framed on columns 0 to 99. The painter keeps the pen set here.
    painter.drawRect(band.adjusted(0, 0, -1, -1));
}

}  // namespace ok::console
