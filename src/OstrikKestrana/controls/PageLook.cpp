/*
 * Builds the fonts, palette, etched line and caption gradient that pages apply to their own
 * widgets, and keeps nothing between calls. Font sizes are set in pixels, not points, so they do
 * not depend on the screen's font resolution.
 */
#include "OstrikKestrana/controls/PageLook.h"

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

QPalette WhitePagePalette(QPalette palette)
{
    const QColor dimmed(0x6D, 0x6D, 0x6D);  // disabled and placeholder text, still readable on white
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Link, QColor(0x00, 0x66, 0xCC));
    palette.setColor(QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B));
    // setColor without a group writes every colour group, so the disabled colours must come after
    // the black ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    return palette;
}

void MakeWhite(QWidget* widget)
{
    // A child widget does not fill itself with its Window colour unless this is set.
    widget->setAutoFillBackground(true);
    widget->setPalette(WhitePagePalette(widget->palette()));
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
    // An outline reaches one pixel past its rectangle's size: for a 24-pixel band starting at 0,
    // height 23 puts the lower edge on row 23. The painter must come without a brush, or this
    // would cover the gradient.
    painter.drawRect(band.adjusted(0, 0, -1, -1));
}

}  // namespace ok::console
