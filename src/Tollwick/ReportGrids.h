#pragma once

// The columns of the scheduler's grids that are not report kinds' (widths in
// pixels); the six report kinds' grids take theirs from the report-kind table.

#include "common/reportdocs/ReportTable.h"

#include <QList>

namespace ok::tollwick {

// The columns the mail-status grid (123480) is created with. The admin-alert
// grid (1234577) starts without columns: they come from the domain's column
// template.
QList<ok::ReportColumn> MailStatusGridColumns();

// The columns of the two run lists (each 100 wide, left-aligned).
QList<ok::ReportColumn> ScheduleRunListColumns();  // list 1001
QList<ok::ReportColumn> AlertRunListColumns();     // list 1002

}  // namespace ok::tollwick
