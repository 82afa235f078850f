/*
 * Renders widgets to PNG files in the build's screenshot folder.
 */
#include "support/gui/Screenshots.h"

#include "OstrikKestrana/shell/KestranaApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace ok::test {

void UseConsoleFonts() { ok::console::MapMissingFonts(); }

QString ScreenshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(OK_SCREENSHOT_DIR));
    return QStringLiteral(OK_SCREENSHOT_DIR) + "/" + name + ".png";
}

QImage Screenshot(QWidget& widget, const QString& name)
{
    widget.show();
    // The events queued by show() are handled before the grab.
    QCoreApplication::processEvents();
    const QImage image = widget.grab().toImage();
    // EXPECT, not ASSERT: a failed save still returns the picture.
    EXPECT_TRUE(image.save(ScreenshotPath(name))) << name.toStdString();
    return image;
}

}  // namespace ok::test
