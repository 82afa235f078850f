/*
 * Builds the fixed column lists of three grids from their titles, in the order given, through one
 * helper that makes every column 100 wide.
 */
#include "Tollwick/ReportGrids.h"

#include <initializer_list>

namespace ok::tollwick {
namespace {

QList<ReportColumn> Columns(std::initializer_list<const char*> titles)
{
    QList<ReportColumn> columns;
    // Titles are read as Latin-1, so a UTF-8 title beyond ASCII would come out garbled.
    for (const char* title : titles) columns.append({QString::fromLatin1(title), 100});
    return columns;
}

}  // namespace

QList<ReportColumn> MailStatusGridColumns()
{
    return Columns(
        {"Name", "OU Name", "Email Address", "Status (SendEmail)", "Password Last Set", "Password Expiry Date"});
}

QList<ReportColumn> ScheduleRunListColumns()
{
    return Columns({"DomainName", "ScheduleName", "ScheduleType", "ScheduleTime"});
}

QList<ReportColumn> AlertRunListColumns() { return Columns({"DomainName", "Run Time"}); }

}  // namespace ok::tollwick
