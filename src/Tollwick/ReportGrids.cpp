#include "Tollwick/ReportGrids.h"

#include <initializer_list>

namespace ok::tollwick {
namespace {

QList<ReportColumn> Columns(std::initializer_list<const char*> titles) {
    QList<ReportColumn> columns;
    for (const char* title : titles) columns.append({QString::fromLatin1(title), 100});
    return columns;
}

}  // namespace

QList<ReportGridId> ReportGridCreationOrder() {
    return {ReportGridId::NeverExpire,     ReportGridId::NextLogon,  ReportGridId::Expired,
            ReportGridId::SoonToExpire,    ReportGridId::LogonFailures,
            ReportGridId::PasswordChanged, ReportGridId::MailStatus, ReportGridId::AdminAlert};
}

QList<ReportColumn> InitialGridColumns(ReportGridId id) {
    switch (id) {
        case ReportGridId::NeverExpire:
        case ReportGridId::NextLogon:
            return Columns({"Name", "OU Name", "Email Address", "Password Last Set",
                            "Days Since Password Set"});
        case ReportGridId::Expired:
        case ReportGridId::SoonToExpire:
            return Columns({"Name", "OU Name", "Email Address", "Password Last Set",
                            "Password Expiry Date"});
        case ReportGridId::LogonFailures: {
            QList<ReportColumn> columns = Columns({"Name", "OU Name", "Email Address", "Bad Password Time",
                                                 "Password Last Set", "Days Since Password Set"});
            columns.append({QStringLiteral("Password Expiry Date"), 200});
            return columns;
        }
        case ReportGridId::PasswordChanged: {
            QList<ReportColumn> columns = Columns({"Name", "OU Name", "Email Address", "Password Last Set",
                                                 "Days Since Password Set"});
            columns.append({QStringLiteral("Password Expiry Date"), 200});
            return columns;
        }
        case ReportGridId::MailStatus:
            return Columns({"Name", "OU Name", "Email Address", "Status (SendEmail)", "Password Last Set",
                            "Password Expiry Date"});
        case ReportGridId::AdminAlert:
            return {};
    }
    return {};
}

QList<ReportColumn> ScheduleRunListColumns() {
    return Columns({"DomainName", "ScheduleName", "ScheduleType", "ScheduleTime"});
}

QList<ReportColumn> AlertRunListColumns() { return Columns({"DomainName", "Run Time"}); }

}  // namespace ok::tollwick
