#pragma once

// The console's looks: one table of Qt style + palette presets, one per look
// command (205 to 219). The chosen look is applied to the whole application
// at once and kept as "ApplicationLook" in the user's settings.

#include <QList>
#include <QPalette>
#include <QString>

class QStyle;

namespace ok::console {

inline constexpr int kFirstLookId = 205;
inline constexpr int kLastLookId = 219;
inline constexpr int kDefaultLookId = 210;

struct ApplicationLook {
    int id = 0;
    QString menuText;   // empty: no menu item (handled all the same)
    QString subMenu;    // the sub-menu that holds the item, empty for the top level
    QString baseStyle;  // a style of QStyleFactory
    QPalette palette;
};

// The looks in menu order (also those without a menu item).
const QList<ApplicationLook>& ApplicationLooks();
// The look for ID; ids 211 to 214 keep the current Office 2007 colours.
// Null when ID is outside 205..219.
const ApplicationLook* FindApplicationLook(int id, int currentOfficeStyle = 215);

// The settings key and value of the stored look.
QString ApplicationLookKey();
QString ApplicationLookValueName();
// The stored look; 210 when none (or nothing valid) is stored.
int ReadStoredApplicationLook();
bool StoreApplicationLook(int id);

// Applies the look to the whole application (style and palette). The style
// never lets a lone Alt key activate the menu bar.
void ApplyApplicationLook(const ApplicationLook& look);

}  // namespace ok::console
