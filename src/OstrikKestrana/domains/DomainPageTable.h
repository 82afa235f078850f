#pragma once

// The pages of a domain tab's page container: ONE table that the container,
// its caption band and the tests read. Wiring a page is a change of its
// factory in DomainPageTable.cpp.

#include "OstrikKestrana/domains/DomainIcons.h"
#include "OstrikKestrana/domains/DomainPages.h"

#include <QString>

#include <vector>

namespace ok::console {

inline constexpr int kPageDashboard = 0;
inline constexpr int kPageSoonToExpire = 1;
inline constexpr int kPageNeverExpires = 2;
inline constexpr int kPageExpired = 3;
inline constexpr int kPageLogonFailures = 4;
inline constexpr int kPagePasswordChanged = 5;
inline constexpr int kPageAlertConfiguration = 6;
inline constexpr int kPageEmailConfiguration = 7;
inline constexpr int kPageScheduleReports = 8;
inline constexpr int kPageDomainConfiguration = 9;
inline constexpr int kPageChangeAtNextLogon = 10;
inline constexpr int kNoPage = -1;  // the placeholder: created, never shown

// What the container does besides showing the page.
enum class PageLoad {
    None,                // report pages and the dashboard keep their state
    ReloadAfterShow,     // settings pages: shown, then loaded from the active domain
    PageModeBeforeShow,  // the connection page: loaded and made read-only, then shown
};

struct DomainPageEntry {
    int templateId;  // the page's dialog template number (its identity)
    int index;       // the page index of ShowPage; kNoPage for the placeholder
    QString objectName;
    QString caption;  // as the caption band draws it
    DomainPicture icon;
    PageLoad load;
    PageType type;
};

// In creation order.
const std::vector<DomainPageEntry>& DomainPageTable();

}  // namespace ok::console
