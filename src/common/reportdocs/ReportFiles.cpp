/*
 * Composes a report from header values and a table as tab-separated text, HTML or PDF, and writes
 * it to a file. The two text formats are composed into a ReportTextOut, which either collects a
 * string or feeds a UTF-16 file, so both ways share one composing function. PDF goes through
 * CVerdanePdfParser instead. The console functions at the end turn a request into header values
 * and a software part and then call these general functions. File writers return false and pass on
 * the error text when a step fails.
 */
#include "common/reportdocs/ReportFiles.h"

#include "common/reportdocs/CVerdanePdfParser.h"
#include "common/reportdocs/ReportMaker.h"
#include "common/reportdocs/ReportTextOut.h"
#include "platform/TimeTexts.h"
#include "platform/Utf16LineFile.h"

#include <QFile>

namespace ok {

QString FormatReportTime(const QDateTime& time) { return FormatReportStamp(time.toLocalTime()); }

// Titles are parted by tabs, like the cells of the rows that follow, and the line brings its own
// line end.
QString CsvColumnLine(const ReportTable& table)
{
    return table.ColumnTitles().join(QLatin1Char('\t')) + QLatin1Char('\n');
}

void ComposeCsvReport(ReportTextOut& out, const ReportHeaderValues& header, QStringView columnLine,
                      const ReportTable& table, bool addEmptyReportLine, QStringView softwarePart)
{
    out << softwarePart << MakerWebAddressWithoutScheme();
    out << QLatin1String("\nReport Name :\t") << header.reportName;
    out << QLatin1String("\nGenerated on :\t") << header.timeStamp;
    out << QLatin1String("\nDomain Name :\t") << header.domain;
    out << QLatin1String("\nSelected OUs :\t") << header.selectedOUs;
    // The line depends on whether a value is set, not on its text: an empty string still gives a
    // line, nullopt gives none.
    if (header.selectedDays) out << QLatin1String("\nSelected Days :\t") << *header.selectedDays;
    out << QLatin1String("\n\n");

    // The column line and the rows have their "\r\n" turned into "\n".
    const qsizetype body = out.Position();
    out << columnLine;
    // Folding starts at the column line, so header values above it keep any "\r\n" they contain.
    out.FoldCrLfFrom(body);
    AppendReportTableText(out, table, u"\t", true);
    if (addEmptyReportLine && table.RowCount() == 0) out << QStringView(kEmptyReportLine);
}

// Builds the whole report in memory; for a file, WriteConsoleReportFile hands the other overload
// the file's own text output instead.
QString ComposeCsvReport(const ReportHeaderValues& header, const QString& columnLine, const ReportTable& table,
                         bool addEmptyReportLine, const QString& softwarePart)
{
    ReportTextOut out;
    ComposeCsvReport(out, header, columnLine, table, addEmptyReportLine, softwarePart);
    return out.TakeText();
}

void ComposeHtmlReport(ReportTextOut& out, const ReportHeaderValues& header, const ReportTable& table,
                       bool addEmptyReportLine, QStringView softwarePart)
{
    out << QLatin1String("<head><meta http-equiv=\"content-type\" content=\"text-html; charset=utf-8\"></head>");
    // softwarePart is itself markup and is written as it stands, so callers must pass finished
    // HTML. It also has to open the <b> that is closed after the header lines.
    out << softwarePart << QLatin1String("<a href =\"") << MakerWebAddress() << QLatin1String("\">")
        << MakerWebAddressWithoutScheme() << QLatin1String("</a>");
    // Header values come from the directory and the settings: escaped like cells.
    const auto line = [&out](QLatin1String label, const QString& value) {
        out << label;
        AppendEscapedAngleBrackets(out, value);
    };
    line(QLatin1String("<br>Report Name : "), header.reportName);
    line(QLatin1String("<br>Generated on : "), header.timeStamp);
    line(QLatin1String("<br>Domain Name: "), header.domain);
    line(QLatin1String("<br>Selected OUs : "), header.selectedOUs);
    if (header.selectedDays) line(QLatin1String("<br>Selected Days : "), *header.selectedDays);
    out << QLatin1String("</b><br><br>");
    AppendReportTableHtml(out, table);
    if (addEmptyReportLine && table.RowCount() == 0) out << QStringView(kEmptyReportLine);
}

QString ComposeHtmlReport(const ReportHeaderValues& header, const ReportTable& table, bool addEmptyReportLine,
                          const QString& softwarePart)
{
    ReportTextOut out;
    ComposeHtmlReport(out, header, table, addEmptyReportLine, softwarePart);
    return out.TakeText();
}

bool WriteUtf16ReportFile(const QString& path, const QString& text, QString* error)
{
    // The lambda may hold text by reference because it is run before this call returns.
    return WriteUtf16ReportFile(
        path, [&text](ReportTextOut& out) { out << text; }, error);
}

bool WriteUtf16ReportFile(const QString& path, const std::function<void(ReportTextOut&)>& compose, QString* error)
{
    Utf16FileWriter file(path);
    if (!file.Open(error)) return false;
    ReportTextOut out(file);
    // The byte order mark must be the first character so that readers recognize UTF-16; compose
    // must not write one of its own.
    out << QChar(0xFEFF);
    compose(out);
    // The text output writes through file, so it is finished before the file is committed.
    out.Finish();
    return file.Commit(error);
}

// The begin, header and row calls return nothing, so a write that fails among them is reported
// only by ClosePdfFile. On an early return the parser's destructor discards the temporary file and
// an older report at path stays. error may be null.
bool WritePdfReport(const QString& path, const ReportHeaderValues& header, PdfBegin begin, const QStringList& columns,
                    const ReportTable& table, bool addEmptyReportRow, QString* error)
{
    CVerdanePdfParser pdf;
    if (!pdf.CreatePdfFile(path)) {
        if (error != nullptr) *error = pdf.LastError();
        return false;
    }
    // Here begin decides about the days, not whether selectedDays is set as in the text formats;
    // without a value the days text is empty.
    if (begin == PdfBegin::ReportWithDays) {
        pdf.BeginReportWithDays(header.reportName, header.timeStamp, header.domain, header.selectedOUs,
                                header.selectedDays.value_or(QString()));
    } else {
        pdf.BeginReport(header.reportName, header.timeStamp, header.domain, header.selectedOUs);
    }
    pdf.WriteTableHeader(columns, false, false, false);
    for (int r = 0; r < table.RowCount(); ++r) pdf.WriteTableRow(table.RowTexts(r), true, false);
    // This row has a single cell, however many columns the table has.
    if (addEmptyReportRow && table.RowCount() == 0)
        pdf.WriteTableRow({QString::fromUtf16(kEmptyReportLine)}, true, false);
    if (!pdf.ClosePdfFile()) {
        if (error != nullptr) *error = pdf.LastError();
        return false;
    }
    return true;
}

// ---- the console's report pages

namespace {

ReportHeaderValues ConsoleHeader(const ConsoleReportRequest& request)
{
    const ReportKindInfo& info = ReportKindInfoOf(request.kind);
    // The PDF title serves as the report name in all three formats. The days start out unset and
    // are filled only for kinds with a day line, so reportDays is ignored for the others.
    ReportHeaderValues header{info.pdfTitle, request.timeStamp, request.domain, request.reportOUs, std::nullopt};
    if (info.hasDayLine) header.selectedDays = request.reportDays;
    return header;
}

// Saved files and mailed attachments differ only in the first header part of two pages' files.
QString ConsoleCsvSoftwarePart(const ConsoleReportRequest& request)
{
    if (request.use == ReportFileUse::Mailed && request.kind == ReportKind::ChangeAtNextLogon)
        return QStringLiteral("Software Name :\tOstrik Kestrana for : ");
    return QString::fromUtf16(kCsvSoftwarePart);
}

QString ConsoleHtmlSoftwarePart(const ConsoleReportRequest& request)
{
    if (request.use == ReportFileUse::Mailed && request.kind == ReportKind::SoonToExpire)
        return QStringLiteral("<b>Ostrik Kestrana :");
    return QString::fromUtf16(kHtmlSoftwarePart);
}

}  // namespace

QString ComposeConsoleCsv(const ConsoleReportRequest& request, const ReportTable& grid)
{
    // The false leaves out the empty-report line: a grid without rows gives just the header and
    // the column line.
    return ComposeCsvReport(ConsoleHeader(request), CsvColumnLine(grid), grid, false, ConsoleCsvSoftwarePart(request));
}

QString ComposeConsoleHtml(const ConsoleReportRequest& request, const ReportTable& grid)
{
    return ComposeHtmlReport(ConsoleHeader(request), grid, false, ConsoleHtmlSoftwarePart(request));
}

bool WriteConsoleReportFile(const ConsoleReportRequest& request, const ReportTable& grid, QString* error)
{
    const ReportHeaderValues header = ConsoleHeader(request);
    // The lambdas capture by reference, which holds because WriteUtf16ReportFile runs them before
    // it returns. Only the text formats look at request.use, through their software part; a PDF is
    // the same saved or mailed.
    switch (request.format) {
        case ReportFileFormat::Csv:
            return WriteUtf16ReportFile(
                request.path,
                [&](ReportTextOut& out) {
                    ComposeCsvReport(out, header, CsvColumnLine(grid), grid, false, ConsoleCsvSoftwarePart(request));
                },
                error);
        case ReportFileFormat::Html:
            return WriteUtf16ReportFile(
                request.path,
                [&](ReportTextOut& out) {
                    ComposeHtmlReport(out, header, grid, false, ConsoleHtmlSoftwarePart(request));
                },
                error);
        case ReportFileFormat::Pdf:
            return WritePdfReport(request.path, header, ReportKindInfoOf(request.kind).pdfBegin, grid.ColumnTitles(),
                                  grid, false, error);
    }
    // Reached only when format holds none of the three values; nothing is written and error stays
    // as it was.
    return false;
}

}  // namespace ok
