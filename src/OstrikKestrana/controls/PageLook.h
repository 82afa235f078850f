#pragma once

// The look shared by the pages of the domain area: white pages, the bold
// title and subtitle fonts, etched lines, and the caption band's gradient.

#include <QFont>
#include <QPalette>

class QFrame;
class QPainter;
class QRect;
class QWidget;

namespace ok::console {

QFont PageTitleFont();     // Arial 26 bold
QFont PageSubtitleFont();  // Verdana 16 bold
QFont HintFont();          // the small hint under a field
// PALETTE made a white page's: white background and fields with dark text
// and links, whatever the look (a dark look's light text would vanish on the
// white). Buttons and headers keep the look's own colour pairs.
QPalette WhitePagePalette(QPalette palette);
// The widget filled white with the white page's palette (its children inherit it).
void MakeWhite(QWidget* widget);
QFrame* MakeEtchedLine(QWidget* parent);
// The 24-pixel band: white at the top to RGB(151, 149, 178), framed.
void PaintCaptionBand(QPainter& painter, const QRect& band, const QWidget& owner);

}  // namespace ok::console
