#pragma once

// The scheduler's eight off-screen report grids: their ids, members and the
// columns each starts with (widths in pixels).

#include "common/reportdocs/ReportTable.h"

#include <QList>
#include <QString>

namespace ok::tollwick {

enum class ReportGridId : int {
    NeverExpire = 12345,
    NextLogon = 12344,
    Expired = 123456,
    SoonToExpire = 1234567,
    LogonFailures = 1234568,
    PasswordChanged = 1234569,
    MailStatus = 123480,
    AdminAlert = 1234577,  // columns come from the domain's column template
};

// A grid column: its title and width in pixels.
using GridColumn = ok::ReportColumn;

// The grids in creation order.
QList<ReportGridId> ReportGridCreationOrder();
// The columns a grid is created with.
QList<ok::ReportColumn> InitialGridColumns(ReportGridId id);

// The columns of the two run lists (each 100 wide, left-aligned).
QList<ok::ReportColumn> ScheduleRunListColumns();  // list 1001
QList<ok::ReportColumn> AlertRunListColumns();     // list 1002

}  // namespace ok::tollwick
