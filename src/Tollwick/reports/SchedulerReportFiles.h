#pragma once

#include "common/reportdocs/ReportFiles.h"
#include "common/reportdocs/ReportKinds.h"
#include "common/reportdocs/ReportTable.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace ok {

// The scheduler's six off-screen report grids, one per report kind, each
// created with its columns.
class SchedulerReportGrids {
public:
    SchedulerReportGrids();
    ReportTable& Grid(ReportKind kind) { return m_grids[static_cast<size_t>(kind)]; }
    const ReportTable& Grid(ReportKind kind) const { return m_grids[static_cast<size_t>(kind)]; }

private:
    std::array<ReportTable, kReportKindCount> m_grids;  // by kind code
};

// Writes the grid of the kind titled REPORT_TITLE as DataRoot()/test/F/D/R.F
// (F = "CSV", "HTML" or "PDF", exactly; D = DOMAIN; R = REPORT_TITLE) and
// returns its path. DAY_RANGE is not used; DAY_TEXT only for the kinds with a
// day line. NOW gives the time stamp. Returns nothing, with *error set, when no
// file was written: an unknown title or format, a domain that is not one safe
// folder name, or a folder or file that could not be made.
std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& dayRange,
                                       const QString& reportTitle, const QString& domain, const QString& ouText,
                                       const QString& dayText, const QString& format, const QDateTime& now,
                                       QString* error = nullptr);
// The same at the current time.
std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& dayRange,
                                       const QString& reportTitle, const QString& domain, const QString& ouText,
                                       const QString& dayText, const QString& format, QString* error = nullptr);

// The file texts of one scheduled report (without the byte-order mark).
QString ComposeScheduledCsv(ReportKind kind, const ReportHeaderValues& header, const ReportTable& grid);
QString ComposeScheduledHtml(ReportKind kind, const ReportHeaderValues& header, const ReportTable& grid);

}  // namespace ok
