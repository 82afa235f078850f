/*
 * Defines one page class for each password report and declares the factory that chooses among them
 * by kind. The classes add no state or behaviour; each only binds its own description to the
 * shared base page.
 */
#pragma once

// The six report pages of a domain (container pages 1 to 5 and 10).

#include "OstrikKestrana/reports/CReportPage.h"

#include <memory>

namespace ok::console {

// The generated classes have no Q_OBJECT, so Qt's meta-object reports them as the base class; the
// description's className tells them apart.
#define OK_REPORT_PAGE(ClassName, Kind)                                                \
    class ClassName final : public CReportPage {                                       \
    public:                                                                            \
        explicit ClassName(const ConsoleServices& services, QWidget* parent = nullptr) \
            : CReportPage(ReportPageDescriptionOf(ReportKind::Kind), services, parent) \
        {}                                                                             \
    };

// The second argument is placed after ReportKind::, so it must be an enumerator of that type.
OK_REPORT_PAGE(CActiveUserReport, SoonToExpire)
OK_REPORT_PAGE(CNeverExpireUsersReport, NeverExpires)
OK_REPORT_PAGE(CAllExpiredReport, Expired)
OK_REPORT_PAGE(CBadPassLogedOnUsersReport, RecentLogonFailures)
OK_REPORT_PAGE(CPasswordChangedUsersReport, PasswordChanged)
OK_REPORT_PAGE(CPasswordChangeAtNextLogon, ChangeAtNextLogon)

#undef OK_REPORT_PAGE

// The page of KIND, for the page container's table.
std::unique_ptr<CReportPage> MakeReportPage(ReportKind kind, const ConsoleServices& services,
                                            QWidget* parent = nullptr);

}  // namespace ok::console
