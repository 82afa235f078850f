/*
 * Defines the rows of the navigation pane and answers lookups on them in both directions: command
 * to page and page to text. Both lookups scan the same groups and stop at the first match, so a
 * command or a page should appear in one row only. The texts repeat the captions in
 * DomainPageTable.cpp; renaming a page means changing both.
 */
#include "OstrikKestrana/domains/NavigationTable.h"

#include "OstrikKestrana/domains/DomainPageTable.h"

namespace ok::console {
namespace {

// The lookups rely on the command 0 to pass over these rows.
NavigationGroup::Entry Blank() { return {QString(), 0, kNoPage, std::nullopt}; }

}  // namespace

const QString& NavigationPaneCaption()
{
    static const QString caption = QStringLiteral("Reports and Settings");
    return caption;
}

const std::vector<NavigationGroup>& NavigationGroups()
{
    // Each blank takes a row of its own, so adding or removing one moves the entries below it.
    static const std::vector<NavigationGroup> groups = {
        {QStringLiteral("Reports"),
         {Blank(),
          {QStringLiteral("Dashboard"), ID_NAV_DASHBOARD, kPageDashboard, DomainPicture::Dashboard},
          Blank(),
          {QStringLiteral("Soon to Expire Users"), ID_NAV_SOON_TO_EXPIRE, kPageSoonToExpire, DomainPicture::Report},
          Blank(),
          {QStringLiteral("Users whose Password Never Expires"), ID_NAV_NEVER_EXPIRES, kPageNeverExpires,
           DomainPicture::Report},
          Blank(),
          {QStringLiteral("Users with Expired Password"), ID_NAV_EXPIRED, kPageExpired, DomainPicture::Report},
          Blank(),
          {QStringLiteral("Recent Logon Failures"), ID_NAV_LOGON_FAILURES, kPageLogonFailures, DomainPicture::Report},
          Blank(),
          {QStringLiteral("Password Change Reports"), ID_NAV_PASSWORD_CHANGED, kPagePasswordChanged,
           DomainPicture::Report},
          Blank(),
          {QStringLiteral("\"Change Password at Next Logon\"Users"), ID_NAV_CHANGE_AT_NEXT_LOGON,
           kPageChangeAtNextLogon, DomainPicture::Report},
          Blank(),
          Blank()}},
        {QStringLiteral("Settings"),
         {Blank(),
          {QStringLiteral("Domain Configuration"), ID_NAV_DOMAIN, kPageDomainConfiguration, DomainPicture::Domain},
          Blank(),
          {QStringLiteral("Email Configuration"), ID_NAV_EMAIL, kPageEmailConfiguration, DomainPicture::Email},
          Blank(),
          {QStringLiteral("Alert Configuration"), ID_NAV_ALERT, kPageAlertConfiguration, DomainPicture::Alert},
          Blank(),
          {QStringLiteral("Schedule Reports"), ID_NAV_SCHEDULE, kPageScheduleReports, DomainPicture::Schedule},
          Blank(),
          Blank()}},
    };
    return groups;
}

std::optional<int> PageOfCommand(int command)
{
    // Without this test 0 would match the first blank row and return kNoPage as if it were a page.
    if (command == 0) return std::nullopt;
    for (const NavigationGroup& group : NavigationGroups()) {
        for (const NavigationGroup::Entry& entry : group.entries) {
            // For example, 118 finds the expired-password row and gives page 3; 114 is in no row
            // and falls through to nullopt.
            if (entry.command == command) return entry.page;
        }
    }
    return std::nullopt;
}

QString NavigationTextOfPage(int page)
{
    for (const NavigationGroup& group : NavigationGroups()) {
        for (const NavigationGroup::Entry& entry : group.entries) {
            if (entry.command != 0 && entry.page == page) return entry.text;
        }
    }
    return {};
}

}  // namespace ok::console
