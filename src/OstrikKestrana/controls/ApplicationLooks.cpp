#include "OstrikKestrana/controls/ApplicationLooks.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace ok::console {
namespace {

struct Colours {
    QRgb window;
    QRgb button;
    QRgb base;
    QRgb text;
    QRgb highlight;
    QRgb highlightedText;
};

QPalette MakePalette(const Colours& c)
{
    QPalette palette;
    const QColor window(c.window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, QColor(c.button));
    palette.setColor(QPalette::Base, QColor(c.base));
    palette.setColor(QPalette::AlternateBase, window.lighter(108));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFFFFE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(c.text));
    palette.setColor(QPalette::ButtonText, QColor(c.text));
    palette.setColor(QPalette::Text, QColor(c.text));
    palette.setColor(QPalette::Highlight, QColor(c.highlight));
    palette.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(120));
    palette.setColor(QPalette::Mid, window.darker(130));
    palette.setColor(QPalette::Dark, window.darker(160));
    palette.setColor(QPalette::Shadow, window.darker(300));
    palette.setColor(QPalette::Link, window.lightness() < 128 ? QColor(0x8CC8FF) : QColor(0x0066CC));
    // Disabled text: the text colour moved three tenths of the way toward what it
    // is drawn on, dimmer than enabled text yet readable on dark looks as on light ones.
    const auto dimmed = [](const QColor& text, const QColor& under) {
        const auto mix = [](int t, int u) { return t + (u - t) * 3 / 10; };
        return QColor(mix(text.red(), under.red()), mix(text.green(), under.green()), mix(text.blue(), under.blue()));
    };
    const QColor text(c.text);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, dimmed(text, window));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed(text, QColor(c.button)));
    palette.setColor(QPalette::Disabled, QPalette::Text, dimmed(text, QColor(c.base)));
    return palette;
}

ApplicationLook Look(int id, const char* menuText, const char* subMenu, const char* style, const Colours& c)
{
    return {id, QString::fromUtf8(menuText), QString::fromUtf8(subMenu), QString::fromLatin1(style), MakePalette(c)};
}

// A lone Alt never puts the menu bar into its keyboard mode, whatever the
// look; and the focused push button always shows its focus frame. (The base
// styles built on Fusion draw it only after a key moved the focus, so a button
// focused on opening, by a click or by the program would not show where Enter
// and Space act; and they draw it with the button's face, which a flat button
// without a press leaves out: a picture button would never show it.)
class LookStyle final : public QProxyStyle {
public:
    explicit LookStyle(QStyle* base) : QProxyStyle(base) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element == CE_PushButton && button != nullptr && (button->state & State_HasFocus)) {
            QStyleOptionButton marked = *button;
            marked.state |= State_KeyboardFocusChange;
            if (!(button->features & QStyleOptionButton::Flat)) {
                QProxyStyle::drawControl(element, &marked, painter, widget);
                return;
            }
            // A flat button: drawn as without the focus, then the look's own
            // focus frame round its contents, once in every look.
            QStyleOptionButton unmarked = *button;
            unmarked.state &= ~State_HasFocus;
            QProxyStyle::drawControl(element, &unmarked, painter, widget);
            QStyleOptionFocusRect frame;
            frame.QStyleOption::operator=(marked);
            frame.rect = subElementRect(SE_PushButtonFocusRect, &marked, widget);
            drawPrimitive(PE_FrameFocusRect, &frame, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

constexpr char kOffice2007[] = "Office 200&7";

}  // namespace

const QList<ApplicationLook>& ApplicationLooks()
{
    static const QList<ApplicationLook> looks = {
        Look(205, "Windows &2000", "", "Windows", {0xD4D0C8, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x0A246A, 0xFFFFFF}),
        Look(206, "Office &XP", "", "Fusion", {0xF7F6F3, 0xEEEDE8, 0xFFFFFF, 0x000000, 0xB6BDD2, 0x000000}),
        Look(207, "&Windows XP", "", "Windows", {0xECE9D8, 0xF1EFE2, 0xFFFFFF, 0x000000, 0x316AC5, 0xFFFFFF}),
        Look(208, "Office 200&3", "", "Fusion", {0xC3DAF9, 0xDDECFE, 0xFFFFFF, 0x00156E, 0xFFC069, 0x000000}),
        Look(209, "Visual Studio 200&5", "", "Fusion", {0xEEEDE5, 0xF6F5F0, 0xFFFFFF, 0x000000, 0xC1D2EE, 0x000000}),
        Look(210, "Visual Studio 200&8", "", "Fusion", {0xE9ECEE, 0xF5F7F8, 0xFFFFFF, 0x1E2A3A, 0x3399FF, 0xFFFFFF}),
        Look(215, "&Blue Style", kOffice2007, "Fusion", {0xBFDBFF, 0xDAE9FD, 0xFFFFFF, 0x15428B, 0xFFD56F, 0x000000}),
        Look(216, "B&lack Style", kOffice2007, "Fusion", {0x535353, 0x6A6A6A, 0x3C3C3C, 0xF0F0F0, 0xF7B64A, 0x000000}),
        Look(217, "&Silver Style", kOffice2007, "Fusion", {0xD0D4DD, 0xE6E9EE, 0xFFFFFF, 0x2A2F3A, 0x8BA3C7, 0xFFFFFF}),
        Look(218, "&Aqua Style", kOffice2007, "Fusion", {0xB3E1EE, 0xD3EEF5, 0xFFFFFF, 0x0B4F63, 0x1FA2C2, 0xFFFFFF}),
        Look(219, "", "", "Fusion", {0xF0F0F0, 0xF8F8F8, 0xFFFFFF, 0x000000, 0x3399FF, 0xFFFFFF}),
    };
    return looks;
}

const ApplicationLook* FindApplicationLook(int id, int currentOfficeStyle)
{
    if (id < kFirstLookId || id > kLastLookId) return nullptr;
    if (id >= 211 && id <= 214)
        id = (currentOfficeStyle >= 215 && currentOfficeStyle <= 218) ? currentOfficeStyle : 215;
    for (const ApplicationLook& look : ApplicationLooks()) {
        if (look.id == id) return &look;
    }
    return nullptr;
}

QString ApplicationLookKey()
{
    return QStringLiteral("Software\\Local AppWizard-Generated Applications\\Kestrana\\Workspace");
}

QString ApplicationLookValueName() { return QStringLiteral("ApplicationLook"); }

int ReadStoredApplicationLook()
{
    QString text;
    if (ReadRegistryString(RegistryRoot::CurrentUser, ApplicationLookKey(), ApplicationLookValueName(), &text) != 1) {
        return kDefaultLookId;
    }
    bool ok = false;
    const int id = text.toInt(&ok);
    return ok && id >= kFirstLookId && id <= kLastLookId ? id : kDefaultLookId;
}

bool StoreApplicationLook(int id)
{
    return WriteRegistryString(RegistryRoot::CurrentUser, ApplicationLookKey(), ApplicationLookValueName(),
                               QString::number(id)) == 1;
}

void ApplyApplicationLook(const ApplicationLook& look)
{
    QStyle* base = QStyleFactory::create(look.baseStyle);
    if (base == nullptr) base = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new LookStyle(base));
    QApplication::setPalette(look.palette);
}

}  // namespace ok::console
