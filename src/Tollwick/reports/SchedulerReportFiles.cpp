/*
 * Writes one scheduled report as a CSV, HTML or PDF file under the data root and returns its path,
 * or nullopt on failure. The grids get their columns at construction, and the report title decides
 * which grid is written. Title, format and domain are checked before the disk is touched; then the
 * folder is made, the header filled and the grid written. The two Compose functions build the CSV
 * and HTML text in memory instead, from a header the caller supplies.
 */
#include "Tollwick/reports/SchedulerReportFiles.h"

#include "common/reportdocs/ReportTextOut.h"
#include "platform/Folders.h"

#include <QFile>

namespace ok {

namespace {

void SetError(QString* error, const QString& text)
{
    if (error != nullptr) *error = text;
}

}  // namespace

SchedulerReportGrids::SchedulerReportGrids()
{
    for (const ReportKindInfo& info : ReportKindsInFileOrder()) Grid(info.kind).SetColumns(info.schedulerColumns);
}

QString ComposeScheduledCsv(ReportKind kind, const ReportHeaderValues& header, const ReportTable& grid)
{
    return ComposeCsvReport(header, ReportKindInfoOf(kind).csvColumnLine, grid, true);
}

QString ComposeScheduledHtml(ReportKind kind, const ReportHeaderValues& header, const ReportTable& grid)
{
    Q_UNUSED(kind);
    return ComposeHtmlReport(header, grid, true);
}

std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& dayRange,
                                       const QString& reportTitle, const QString& domain, const QString& ouText,
                                       const QString& dayText, const QString& format, QString* error)
{
    return WriteReportFile(grids, dayRange, reportTitle, domain, ouText, dayText, format, QDateTime::currentDateTime(),
                           error);
}

// The day range has no effect on the file: a day line comes from dayText alone. The header's time
// comes from now, so a caller can fix it.
std::optional<QString> WriteReportFile(const SchedulerReportGrids& grids, const QString& /*dayRange*/,
                                       const QString& reportTitle, const QString& domain, const QString& ouText,
                                       const QString& dayText, const QString& format, const QDateTime& now,
                                       QString* error)
{
    const QString timeStamp = FormatReportTime(now);
    const std::optional<ReportKind> kind = ReportKindOfTitle(reportTitle);
    if (!kind) {
        SetError(error, QStringLiteral("\"%1\" is not a report kind.").arg(reportTitle));
        return std::nullopt;
    }
    // The match is case-sensitive, so "csv" is refused. The accepted text becomes both a folder
    // name and the file's extension.
    if (format != QLatin1String("CSV") && format != QLatin1String("HTML") && format != QLatin1String("PDF")) {
        SetError(error, QStringLiteral("\"%1\" is not a report format.").arg(format));
        return std::nullopt;
    }
    // The domain becomes a folder name: it must stay one component under test/.
    if (!IsSafePathComponent(domain)) {
        SetError(error, QStringLiteral("\"%1\" cannot be used as a folder name.").arg(domain));
        return std::nullopt;
    }
    const QString folder = JoinPath({DataRoot(), QStringLiteral("test"), format, domain});
    if (!MakeOwnerOnlyFolder(folder)) {
        SetError(error, QStringLiteral("The folder \"%1\" cannot be created.").arg(folder));
        return std::nullopt;
    }
    // The name holds no time: a second report with the same title, format and domain gets the same
    // path, such as test/CSV/<domain>/<title>.CSV.
    const QString path = JoinPath(folder, reportTitle + QLatin1Char('.') + format);

    const ReportKindInfo& info = ReportKindInfoOf(*kind);
    const ReportTable& grid = grids.Grid(*kind);
    ReportHeaderValues header{reportTitle, timeStamp, domain, ouText, std::nullopt};
    if (info.hasDayLine) header.selectedDays = dayText;

    bool written = false;
    if (format == QLatin1String("HTML")) {
        written = WriteUtf16ReportFile(
            path, [&](ReportTextOut& out) { ComposeHtmlReport(out, header, grid, true); }, error);
    } else if (format == QLatin1String("CSV")) {
        written = WriteUtf16ReportFile(
            path, [&](ReportTextOut& out) { ComposeCsvReport(out, header, info.csvColumnLine, grid, true); }, error);
    } else {
        // Changed only after the path was built, so the PDF shows its own title while the file
        // keeps reportTitle as its name.
        header.reportName = info.pdfTitle;
        written = WritePdfReport(path, header, info.pdfBegin, info.SchedulerColumnTitles(), grid, true, error);
    }
    // The writers were handed error themselves, so no message is set here.
    if (!written) return std::nullopt;
    return path;
}

}  // namespace ok
