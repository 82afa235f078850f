/*
 * Holds the fixed list that ties each page index to its caption, icon, loading behaviour and
 * class. PageOf fills the type column at compile time: a member the class lacks in the expected
 * form leaves a null pointer, not a compile error, so the load column has to agree with what the
 * class offers. The page headers are included because PageOf needs complete classes.
 */
#include "OstrikKestrana/domains/DomainPageTable.h"

#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainReports.h"
#include "OstrikKestrana/dashboard/CDomainDashboard.h"
#include "OstrikKestrana/reports/ReportPageClasses.h"
#include "OstrikKestrana/schedules/CDomainSchedule.h"
#include "OstrikKestrana/settings/CDomainEMailSettings.h"
#include "OstrikKestrana/settings/CDomainNotification.h"

namespace ok::console {

const std::vector<DomainPageEntry>& DomainPageTable()
{
    // Rows stand in creation order, so a row's position need not be its page index: the second row
    // has index 6 and the fourth is the placeholder with kNoPage. Look pages up by the index
    // field. The table is built on the first call and kept until the program ends, so references
    // to its rows stay valid.
    static const std::vector<DomainPageEntry> table = {
        {314, kPageDashboard, "pageDashboard", "Dashboard", DomainPicture::Dashboard, PageLoad::None,
         PageOf<CDomainDashboard>()},
        {315, kPageAlertConfiguration, "pageNotification", "Alert Configuration", DomainPicture::Alert,
         PageLoad::ReloadAfterShow, PageOf<CDomainNotification>()},
        {316, kPageEmailConfiguration, "pageEMailSettings", "Email Configuration", DomainPicture::Email,
         PageLoad::ReloadAfterShow, PageOf<CDomainEMailSettings>()},
        {318, kNoPage, "pageReports", "", DomainPicture::Report, PageLoad::None, PageOf<CDomainReports>()},
        {317, kPageScheduleReports, "pageSchedule", "Schedule Reports", DomainPicture::Schedule,
         PageLoad::ReloadAfterShow, PageOf<CDomainSchedule>()},
        {319, kPageDomainConfiguration, "pageADSSettings", "Domain Configuration", DomainPicture::Domain,
         PageLoad::PageModeBeforeShow, PageOf<CDomainADSSettings>()},
        {332, kPageSoonToExpire, "pageActiveUsers", "Soon to Expire Users", DomainPicture::Report, PageLoad::None,
         PageOf<CActiveUserReport>()},
        {333, kPageNeverExpires, "pageNeverExpire", "Users whose Password Never Expires", DomainPicture::Report,
         PageLoad::None, PageOf<CNeverExpireUsersReport>()},
        {378, kPageChangeAtNextLogon, "pageChangeAtNextLogon", "\"Change Password at Next Logon\"Users",
         DomainPicture::Report, PageLoad::None, PageOf<CPasswordChangeAtNextLogon>()},
        {334, kPageExpired, "pageAllExpired", "Users with Expired Password", DomainPicture::Report, PageLoad::None,
         PageOf<CAllExpiredReport>()},
        {335, kPageLogonFailures, "pageBadPassLogon", "Recent Logon Failures", DomainPicture::Report, PageLoad::None,
         PageOf<CBadPassLogedOnUsersReport>()},
        {336, kPagePasswordChanged, "pagePasswordChanged", "Password Change Reports", DomainPicture::Report,
         PageLoad::None, PageOf<CPasswordChangedUsersReport>()},
    };
    return table;
}

}  // namespace ok::console
