// Every text on every page of a domain stands out from what it is drawn on,
// in every look of the View menu (a dark look's light text must not end up
// on a white page).

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/CInitialADSSettingDlg.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/controls/PageLook.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/shell/CMainFrame.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <cmath>

namespace ok::console {
namespace {

// Relative luminance from 0 for black to 1 for white, built from the red, green and blue channels
// only; alpha plays no part.
double Luminance(const QColor& colour)
{
    // Undoes the sRGB transfer curve, since the weights below apply only to linear light. Near
    // black the curve is a straight line, hence the two branches: a channel of 0.5 becomes about
    // 0.214, not 0.5.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b)
{
    const double x = Luminance(a);
    const double y = Luminance(b);
    // Taking the larger luminance first makes the order of the arguments irrelevant. The 0.05
    // keeps the divisor above zero and sets the range: white on black gives 1.05 / 0.05 = 21, and
    // mid grey (about 0.216) on white gives 1.05 / 0.266, about 3.9.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Readable text, disabled text included (grey on white is about 4 to 5).
constexpr double kReadable = 3.0;

TEST(PageColours, TheWhitePagePaletteGivesDarkTextInEveryLook)
{
    for (const ApplicationLook& look : ApplicationLooks()) {
        const QPalette page = WhitePagePalette(look.palette);
        // A palette holds separate colours for each group, so a dark look's light text could
        // survive in one of them while the others pass.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_GE(Contrast(page.color(group, QPalette::WindowText), page.color(group, QPalette::Window)), kReadable)
                << look.id;
            EXPECT_GE(Contrast(page.color(group, QPalette::Text), page.color(group, QPalette::Base)), kReadable)
                << look.id;
            EXPECT_GE(Contrast(page.color(group, QPalette::ButtonText), page.color(group, QPalette::Button)), kReadable)
                << look.id;
        }
        EXPECT_GE(Contrast(page.color(QPalette::Link), page.color(QPalette::Window)), kReadable) << look.id;
    }
}

// The colour a widget's text is drawn in and the colour under it.
struct TextColours {
    QColor text;
    QColor background;
};

// Returns nothing for widgets whose text is not judged here, such as push buttons, item views and
// empty labels; the caller skips those.
std::optional<TextColours> ColoursOf(const QWidget& widget)
{
    const QPalette& p = widget.palette();
    const QPalette::ColorGroup group = widget.isEnabled() ? QPalette::Active : QPalette::Disabled;
    const bool field = qobject_cast<const QLineEdit*>(&widget) || qobject_cast<const QTextEdit*>(&widget) ||
                       qobject_cast<const QPlainTextEdit*>(&widget) || qobject_cast<const QAbstractSpinBox*>(&widget);
    // An input field paints its text on its own Base colour, so what lies behind the field does
    // not matter.
    if (field) return TextColours{p.color(group, QPalette::Text), p.color(group, QPalette::Base)};
    const auto* label = qobject_cast<const QLabel*>(&widget);
    const bool windowText = (label && !label->text().isEmpty()) || qobject_cast<const QCheckBox*>(&widget) ||
                            qobject_cast<const QRadioButton*>(&widget) || qobject_cast<const QGroupBox*>(&widget);
    if (!windowText) return std::nullopt;
    // The text lies on the nearest widget that fills its background.
    const QWidget* under = widget.parentWidget();
    while (under && !under->autoFillBackground()) under = under->parentWidget();
    // When no ancestor fills its background, white is assumed. The group is that of the text's
    // widget, so disabled text is compared with the ancestor's Disabled window colour.
    const QColor background = under ? under->palette().color(group, QPalette::Window) : QColor(Qt::white);
    return TextColours{p.color(group, QPalette::WindowText), background};
}

// Checks every visible text under ROOT; false when there was none.
bool EveryTextReadable(const QWidget& root, const std::string& where)
{
    // Counted so that a page without any recognised text fails in the caller instead of passing
    // unchecked.
    int checked = 0;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        // A widget is visible only if its ancestors are too, which leaves out the pages not
        // currently shown.
        if (!widget->isVisible()) continue;
        const std::optional<TextColours> colours = ColoursOf(*widget);
        if (!colours) continue;
        ++checked;
        // A failure here is recorded and the loop goes on, so one run names every unreadable
        // widget; the return value is not affected.
        EXPECT_GE(Contrast(colours->text, colours->background), kReadable)
            << where << ": " << widget->objectName().toStdString() << " " << colours->text.name().toStdString()
            << " on " << colours->background.name().toStdString();
    }
    return checked > 0;
}

TEST(PageColours, EveryTextOnEveryPageIsReadableInEveryLook)
{
    test::DomainTestBed bed;
    ASSERT_TRUE(bed.AddDomain("sales"));
    // Declared after the bed, so the frame is destroyed before the services it was opened with.
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = bed.OpenConsole(frame);
    CDomainRightPage* pages = view->DomainViewAt(0)->RightPage();
    for (const ApplicationLook& look : ApplicationLooks()) {
        // The look changes while the console is open, so widgets that already exist must take on
        // the new colours as well.
        frame->OnApplicationLook(look.id);
        for (int page = kPageDashboard; page <= kPageChangeAtNextLogon; ++page) {
            pages->ShowPage(page);
            // Lets pending events be handled before the colours are read.
            QCoreApplication::processEvents();
            const std::string where = "look " + std::to_string(look.id) + ", page " + std::to_string(page);
            EXPECT_TRUE(EveryTextReadable(*pages, where)) << where;
        }
    }
}

// No domain is added before the console opens, so the page checked is the one from FirstRunPage
// rather than a domain's pages.
TEST(PageColours, TheFirstRunPageIsReadableInEveryLook)
{
    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    COstrikKestranaView* view = bed.OpenConsole(frame);
    for (const ApplicationLook& look : ApplicationLooks()) {
        frame->OnApplicationLook(look.id);
        QCoreApplication::processEvents();
        const std::string where = "look " + std::to_string(look.id);
        EXPECT_TRUE(EveryTextReadable(*view->FirstRunPage(), where)) << where;
    }
}

}  // namespace
}  // namespace ok::console
