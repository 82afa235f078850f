#pragma once

// The look shared by the pages of the domain area: white pages, the bold
// title and subtitle fonts, etched lines, and the caption band's gradient.

#include <QFont>

class QFrame;
class QPainter;
class QRect;
class QWidget;

namespace ok::console {

QFont PageTitleFont();     // Arial 26 bold
QFont PageSubtitleFont();  // Verdana 16 bold
QFont HintFont();          // the small hint under a field
void MakeWhite(QWidget* widget);
QFrame* MakeEtchedLine(QWidget* parent);
// The 24-pixel band: white at the top to RGB(151, 149, 178), framed.
void PaintCaptionBand(QPainter& painter, const QRect& band, const QWidget& owner);

}  // namespace ok::console
