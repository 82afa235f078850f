#pragma once
// Screenshots for people to look at: PNGs in <build>/screenshots/, drawn with
// the fonts the console maps at its start. Nothing is asserted about pixels.

#include <QImage>
#include <QString>

class QWidget;

namespace ok::test {

// Maps the faces the pages ask for as the console program does; call before
// the first widget is made.
void UseConsoleFonts();

// <build>/screenshots/NAME.png; the folder is made.
QString ScreenshotPath(const QString& name);

// Shows WIDGET, lets it paint and saves it as NAME.png (a failed save fails
// the test); returns the picture.
QImage Screenshot(QWidget& widget, const QString& name);

}  // namespace ok::test
