#pragma once

#include "common/reportdocs/ReportFiles.h"
#include "common/reportdocs/ReportTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace ok {

// The six report kinds that a schedule can ask for.
enum class ScheduledReportKind {
    NeverExpire,        // grid 12345
    ChangeAtNextLogon,  // grid 12344
    Expired,            // grid 123456
    SoonToExpire,       // grid 1234567
    LogonFailures,      // grid 1234568
    PasswordChanged,    // grid 1234569
};
inline constexpr int kScheduledReportKindCount = 6;

struct ScheduledReportKindInfo {
    QString title;               // the file name stem, CSV and HTML report name
    bool hasDayLine = false;
    QString csvColumnLine;       // with its blank before the line feed
    QString pdfTitle;            // differs from title for one kind
    QList<ReportColumn> gridColumns;  // the off-screen grid's columns
    QStringList PdfColumns() const;
};
const ScheduledReportKindInfo& ScheduledReportKindInfoOf(ScheduledReportKind kind);
// The kind whose title equals TITLE exactly; none for any other text.
std::optional<ScheduledReportKind> ScheduledReportKindOfTitle(const QString& title);

// The scheduler's six off-screen report grids, each created with its columns.
class SchedulerReportGrids {
public:
    SchedulerReportGrids();
    ReportTable& Grid(ScheduledReportKind kind) { return m_grids[static_cast<size_t>(kind)]; }
    const ReportTable& Grid(ScheduledReportKind kind) const { return m_grids[static_cast<size_t>(kind)]; }

private:
    std::array<ReportTable, kScheduledReportKindCount> m_grids;
};

// Writes the grid of the kind titled REPORT_TITLE as DataRoot()/test/F/D/R.F
// (F = "CSV", "HTML" or "PDF", exactly; D = DOMAIN; R = REPORT_TITLE) and
// returns its path. DAY_RANGE is not used; DAY_TEXT only for the kinds with a
// day line. NOW gives the time stamp. Returns nothing, with *error set, when no
// file was written: an unknown title or format, a domain that is not one safe
// folder name, or a folder or file that could not be made.
std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& dayRange,
                                       const QString& reportTitle, const QString& domain,
                                       const QString& ouText, const QString& dayText,
                                       const QString& format, const QDateTime& now,
                                       QString* error = nullptr);
// The same at the current time.
std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& dayRange,
                                       const QString& reportTitle, const QString& domain,
                                       const QString& ouText, const QString& dayText,
                                       const QString& format, QString* error = nullptr);

// The file texts of one scheduled report (without the byte-order mark).
QString ComposeScheduledCsv(ScheduledReportKind kind, const ReportHeaderValues& header, const ReportTable& grid);
QString ComposeScheduledHtml(ScheduledReportKind kind, const ReportHeaderValues& header, const ReportTable& grid);

}  // namespace ok
