#pragma once

#include "common/reportdocs/ReportKinds.h"
#include "common/reportdocs/ReportTable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace ok {

// The line every format adds to a report without rows (the blanks are the
// system's own).
inline constexpr char16_t kEmptyReportLine[] = u"No users  found  in given criteria.";

// A report time stamp: TIME in local time as "%d-%b-%Y,%I:%M %p" in English,
// 17-Dec-2026,09:05 AM, whatever the locale.
QString FormatReportTime(const QDateTime& time);

// The values of a report file's header block. SELECTED_DAYS is set only for
// the report kinds with a day line (it may be an empty text).
struct ReportHeaderValues {
    QString reportName;
    QString timeStamp;
    QString domain;
    QString selectedOUs;
    std::optional<QString> selectedDays;
};

// The first header part of the CSV and HTML files, before the maker's address.
inline constexpr char16_t kCsvSoftwarePart[] = u"Software Name :\tOstrik Kestrana : ";
inline constexpr char16_t kHtmlSoftwarePart[] = u"<b>Ostrik Kestrana : ";

// The CSV report text (without the byte-order mark): the header block, an
// empty line, COLUMN_LINE (with its own line end), the rows, and the
// empty-report line when ADD_EMPTY_REPORT_LINE and the table has no rows.
// Every "\r\n" of the column line and the rows becomes "\n".
QString ComposeCsvReport(const ReportHeaderValues& header, const QString& columnLine, const ReportTable& table,
                         bool addEmptyReportLine, const QString& softwarePart = QString::fromUtf16(kCsvSoftwarePart));
void ComposeCsvReport(ReportTextOut& out, const ReportHeaderValues& header, QStringView columnLine,
                      const ReportTable& table, bool addEmptyReportLine,
                      QStringView softwarePart = QStringView(kCsvSoftwarePart));
// The console's column line: the table's titles joined by tabs, then "\n".
QString CsvColumnLine(const ReportTable& table);

// The HTML report text (without the byte-order mark): the head, the bold
// header block, the table, and the empty-report line when asked for and the
// table has no rows. Header values have '<' and '>' escaped.
QString ComposeHtmlReport(const ReportHeaderValues& header, const ReportTable& table, bool addEmptyReportLine,
                          const QString& softwarePart = QString::fromUtf16(kHtmlSoftwarePart));
void ComposeHtmlReport(ReportTextOut& out, const ReportHeaderValues& header, const ReportTable& table,
                       bool addEmptyReportLine, QStringView softwarePart = QStringView(kHtmlSoftwarePart));

// Writes TEXT as UTF-16LE after a byte-order mark, atomically (temporary name,
// then rename). False, with *error set, when the file cannot be written.
bool WriteUtf16ReportFile(const QString& path, const QString& text, QString* error = nullptr);
// The same with the text COMPOSE appends, written in pieces as it comes.
bool WriteUtf16ReportFile(const QString& path, const std::function<void(ReportTextOut&)>& compose,
                          QString* error = nullptr);

// Writes the table as a PDF report: HEADER (its reportName is the PDF title)
// begun by BEGIN (the day line from its selected days), COLUMNS as the header
// row, one row per table row, and a one-cell row with the empty-report line
// when ADD_EMPTY_REPORT_ROW and the table has no rows.
bool WritePdfReport(const QString& path, const ReportHeaderValues& header, PdfBegin begin, const QStringList& columns,
                    const ReportTable& table, bool addEmptyReportRow, QString* error = nullptr);

enum class ReportFileFormat { Csv, Html, Pdf };

// ---- the console's report pages (one page per report kind)

// Saved files and mailed attachments differ only in the first header part of
// two pages' files.
enum class ReportFileUse { Saved, Mailed };

// The values a report page hands over when it writes its grid as a file.
struct ConsoleReportRequest {
    ReportKind kind = ReportKind::SoonToExpire;  // the page's kind
    ReportFileUse use = ReportFileUse::Saved;
    ReportFileFormat format = ReportFileFormat::Csv;
    QString path;
    QString timeStamp;   // FormatReportTime of the time of writing
    QString domain;      // the active tab's label, trimmed
    QString reportOUs;   // m_strReportOUs
    QString reportDays;  // m_strReportDays (pages with a day line)
};

// Writes the page's grid as a report file. False, with *error set and no file
// left at the path, when it cannot be written.
bool WriteConsoleReportFile(const ConsoleReportRequest& request, const ReportTable& grid, QString* error = nullptr);
QString ComposeConsoleCsv(const ConsoleReportRequest& request, const ReportTable& grid);
QString ComposeConsoleHtml(const ConsoleReportRequest& request, const ReportTable& grid);

}  // namespace ok
