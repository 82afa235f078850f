#pragma once

// The entries of the navigation pane "Reports and Settings", in order: the
// one table that the pane draws and the commands follow. Blank rows are
// entries with an empty text and command 0: they take a row and do nothing.

#include "OstrikKestrana/domains/DomainIcons.h"

#include <QString>

#include <optional>
#include <vector>

namespace ok::console {

inline constexpr int ID_NAV_DASHBOARD = 110;
inline constexpr int ID_NAV_ALERT = 111;
inline constexpr int ID_NAV_EMAIL = 112;
inline constexpr int ID_NAV_SCHEDULE = 113;
inline constexpr int ID_NAV_NOTHING = 114;  // reaches the page and does nothing
inline constexpr int ID_NAV_DOMAIN = 115;
inline constexpr int ID_NAV_SOON_TO_EXPIRE = 116;
inline constexpr int ID_NAV_NEVER_EXPIRES = 117;
inline constexpr int ID_NAV_EXPIRED = 118;
inline constexpr int ID_NAV_LOGON_FAILURES = 119;
inline constexpr int ID_NAV_PASSWORD_CHANGED = 120;
inline constexpr int ID_NAV_CHANGE_AT_NEXT_LOGON = 666;

struct NavigationGroup {
    QString caption;
    struct Entry {
        QString text;  // empty for a blank row
        int command;   // 0 for a blank row
        int page;      // the page shown when the account test passes
        std::optional<DomainPicture> picture;
    };
    std::vector<Entry> entries;
};

const QString& NavigationPaneCaption();  // "Reports and Settings"
const std::vector<NavigationGroup>& NavigationGroups();
// The page of COMMAND; nullopt for commands that show nothing (0, 114, unknown).
std::optional<int> PageOfCommand(int command);
// The text of the entry that shows PAGE; empty when none does.
QString NavigationTextOfPage(int page);

}  // namespace ok::console
