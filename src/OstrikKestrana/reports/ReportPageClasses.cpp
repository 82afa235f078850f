#include "OstrikKestrana/reports/ReportPageClasses.h"

namespace ok::console {

std::unique_ptr<CReportPage> MakeReportPage(ReportKind kind, const ConsoleServices& services, QWidget* parent,
                                            ReportDirectory* directory)
{
    switch (kind) {
        case ReportKind::SoonToExpire: return std::make_unique<CActiveUserReport>(services, parent, directory);
        case ReportKind::NeverExpires: return std::make_unique<CNeverExpireUsersReport>(services, parent, directory);
        case ReportKind::Expired: return std::make_unique<CAllExpiredReport>(services, parent, directory);
        case ReportKind::RecentLogonFailures:
            return std::make_unique<CBadPassLogedOnUsersReport>(services, parent, directory);
        case ReportKind::PasswordChanged:
            return std::make_unique<CPasswordChangedUsersReport>(services, parent, directory);
        case ReportKind::ChangeAtNextLogon:
            return std::make_unique<CPasswordChangeAtNextLogon>(services, parent, directory);
    }
    return nullptr;
}

}  // namespace ok::console
