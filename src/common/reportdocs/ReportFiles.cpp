#include "common/reportdocs/ReportFiles.h"

#include "common/reportdocs/CVerdanePdfParser.h"
#include "common/reportdocs/ReportMaker.h"
#include "platform/TimeTexts.h"
#include "platform/Utf16LineFile.h"

#include <QFile>

namespace ok {

QString FormatReportTime(const QDateTime& time)
{
    return FormatReportStamp(time.toLocalTime());
}

QString CsvColumnLine(const ReportTable& table)
{
    return table.ColumnTitles().join(QLatin1Char('\t')) + QLatin1Char('\n');
}

QString ComposeCsvReport(const ReportHeaderValues& header, const QString& columnLine,
                         const ReportTable& table, bool addEmptyReportLine, const QString& softwarePart)
{
    QString text = softwarePart + MakerWebAddressWithoutScheme();
    text += QLatin1String("\nReport Name :\t") + header.reportName;
    text += QLatin1String("\nGenerated on :\t") + header.timeStamp;
    text += QLatin1String("\nDomain Name :\t") + header.domain;
    text += QLatin1String("\nSelected OUs :\t") + header.selectedOUs;
    if (header.selectedDays)
        text += QLatin1String("\nSelected Days :\t") + *header.selectedDays;
    text += QLatin1String("\n\n");

    QString body = columnLine + ExportReportTableText(table, QStringLiteral("\t"));
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (addEmptyReportLine && table.RowCount() == 0)
        body += QString::fromUtf16(kEmptyReportLine);
    return text + body;
}

QString ComposeHtmlReport(const ReportHeaderValues& header, const ReportTable& table, bool addEmptyReportLine,
                          const QString& softwarePart)
{
    QString text = QStringLiteral("<head><meta http-equiv=\"content-type\" content=\"text-html; charset=utf-8\"></head>");
    text += softwarePart + QLatin1String("<a href =\"") + MakerWebAddress() + QLatin1String("\">")
            + MakerWebAddressWithoutScheme() + QLatin1String("</a>");
    // Header values come from the directory and the settings: escaped like cells.
    text += QLatin1String("<br>Report Name : ") + EscapeAngleBrackets(header.reportName);
    text += QLatin1String("<br>Generated on : ") + EscapeAngleBrackets(header.timeStamp);
    text += QLatin1String("<br>Domain Name: ") + EscapeAngleBrackets(header.domain);
    text += QLatin1String("<br>Selected OUs : ") + EscapeAngleBrackets(header.selectedOUs);
    if (header.selectedDays)
        text += QLatin1String("<br>Selected Days : ") + EscapeAngleBrackets(*header.selectedDays);
    text += QLatin1String("</b><br><br>");
    text += ExportReportTableHtml(table);
    if (addEmptyReportLine && table.RowCount() == 0)
        text += QString::fromUtf16(kEmptyReportLine);
    return text;
}

bool WriteUtf16ReportFile(const QString& path, const QString& text, QString* error)
{
    return Utf16LineFile::WriteText(path, QChar(0xFEFF) + text, error);
}

bool WritePdfReport(const QString& path, const ReportHeaderValues& header, PdfBegin begin,
                    const QStringList& columns, const ReportTable& table, bool addEmptyReportRow, QString* error)
{
    CVerdanePdfParser pdf;
    if (!pdf.CreatePdfFile(path)) {
        if (error != nullptr)
            *error = pdf.LastError();
        return false;
    }
    if (begin == PdfBegin::ReportWithDays) {
        pdf.BeginReportWithDays(header.reportName, header.timeStamp, header.domain, header.selectedOUs,
                                header.selectedDays.value_or(QString()));
    } else {
        pdf.BeginReport(header.reportName, header.timeStamp, header.domain, header.selectedOUs);
    }
    pdf.WriteTableHeader(columns, false, false, false);
    for (int r = 0; r < table.RowCount(); ++r)
        pdf.WriteTableRow(table.RowTexts(r), true, false);
    if (addEmptyReportRow && table.RowCount() == 0)
        pdf.WriteTableRow({QString::fromUtf16(kEmptyReportLine)}, true, false);
    if (!pdf.ClosePdfFile()) {
        if (error != nullptr)
            *error = pdf.LastError();
        return false;
    }
    return true;
}

// ---- the console's report pages

namespace {

ReportHeaderValues ConsoleHeader(const ConsoleReportRequest& request)
{
    const ReportKindInfo& info = ReportKindInfoOf(request.kind);
    ReportHeaderValues header{info.pdfTitle, request.timeStamp, request.domain, request.reportOUs, std::nullopt};
    if (info.hasDayLine)
        header.selectedDays = request.reportDays;
    return header;
}

}  // namespace

QString ComposeConsoleCsv(const ConsoleReportRequest& request, const ReportTable& grid)
{
    QString softwarePart = QString::fromUtf16(kCsvSoftwarePart);
    if (request.use == ReportFileUse::Mailed && request.kind == ReportKind::ChangeAtNextLogon)
        softwarePart = QStringLiteral("Software Name :\tOstrik Kestrana for : ");
    return ComposeCsvReport(ConsoleHeader(request), CsvColumnLine(grid), grid, false, softwarePart);
}

QString ComposeConsoleHtml(const ConsoleReportRequest& request, const ReportTable& grid)
{
    QString softwarePart = QString::fromUtf16(kHtmlSoftwarePart);
    if (request.use == ReportFileUse::Mailed && request.kind == ReportKind::SoonToExpire)
        softwarePart = QStringLiteral("<b>Ostrik Kestrana :");
    return ComposeHtmlReport(ConsoleHeader(request), grid, false, softwarePart);
}

bool WriteConsoleReportFile(const ConsoleReportRequest& request, const ReportTable& grid, QString* error)
{
    switch (request.format) {
    case ReportFileFormat::Csv:
        return WriteUtf16ReportFile(request.path, ComposeConsoleCsv(request, grid), error);
    case ReportFileFormat::Html:
        return WriteUtf16ReportFile(request.path, ComposeConsoleHtml(request, grid), error);
    case ReportFileFormat::Pdf:
        return WritePdfReport(request.path, ConsoleHeader(request), ReportKindInfoOf(request.kind).pdfBegin,
                              grid.ColumnTitles(), grid, false, error);
    }
    return false;
}

}  // namespace ok
