/*
 * Builds the page class that belongs to a report kind and hands it to the caller, who owns it. A
 * page given to a Qt parent is deleted by that parent too, so the caller must then release the
 * pointer.
 */
#include "OstrikKestrana/reports/ReportPageClasses.h"

namespace ok::console {

std::unique_ptr<CReportPage> MakeReportPage(ReportKind kind, const ConsoleServices& services, QWidget* parent)
{
    switch (kind) {
        case ReportKind::SoonToExpire: return std::make_unique<CActiveUserReport>(services, parent);
        case ReportKind::NeverExpires: return std::make_unique<CNeverExpireUsersReport>(services, parent);
        case ReportKind::Expired: return std::make_unique<CAllExpiredReport>(services, parent);
        case ReportKind::RecentLogonFailures: return std::make_unique<CBadPassLogedOnUsersReport>(services, parent);
        case ReportKind::PasswordChanged: return std::make_unique<CPasswordChangedUsersReport>(services, parent);
        case ReportKind::ChangeAtNextLogon: return std::make_unique<CPasswordChangeAtNextLogon>(services, parent);
    }
    // Reached only by a value outside the cases above.
    return nullptr;
}

}  // namespace ok::console
