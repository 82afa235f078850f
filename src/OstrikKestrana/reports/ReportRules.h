#pragma once

// What a report page decides without any widget: the day count of its
// choice, the checks before a generation, which users pass its filter, the
// cells of a row, and the file format of a chosen save name.

#include "OstrikKestrana/directory/ConsoleDirectory.h"
#include "OstrikKestrana/reports/ReportPageDescriptions.h"
#include "common/reportdocs/ReportFiles.h"
#include "common/reportdocs/ReportTable.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ok::console {

inline constexpr int kMaxCustomDays = 99999;

// The day choice of a page as it stood when "Generate Report" was pressed.
struct DayChoice {
    QString days;        // the chosen item's text; empty when none is chosen
    QString customDays;  // the number field's text
};

// The message that stops a generation before anything changes ("Please
// enter the no. of days." or the page's limit message); empty when it may go
// on. Pages without a day choice never stop here.
QString CheckDayChoice(const ReportPageDescription& desc, const DayChoice& choice);

// N: the day count of the window; none for "All Days" (the open rule).
std::optional<int> DayCount(const DayChoice& choice);

// Whether USER belongs in the page's report at NOW (local time).
bool PassesReportFilter(ReportKind kind, const CSelDomainUsersInfo& user, const QDateTime& now,
                        std::optional<int> dayCount);

// The cells of USER's row, in the page's column order.
QList<ReportCell> ReportRowCells(const ReportPageDescription& desc, const CSelDomainUsersInfo& user);

// The file a save writes: the format by the name's extension (ignoring
// case), or by the chosen filter when the name has none (the filter's
// extension is then added to the path). None for any other extension.
struct SaveTarget {
    ReportFileFormat format;
    QString path;
};
std::optional<SaveTarget> SaveTargetFor(const QString& chosenPath, const QString& chosenFilter);
// The save dialog's file types, in order CSV, HTML, PDF.
QStringList SaveFilters();

// A mailed report's format from the recipient dialog's "HTML", "PDF" or "CSV"
// (ignoring case); none for any other text.
std::optional<ReportFileFormat> MailFormatOf(const QString& format);
QString FileExtension(ReportFileFormat format);  // "csv", "html", "pdf"

}  // namespace ok::console
