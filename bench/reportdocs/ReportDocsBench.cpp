// Writes one report of ROWS rows and 5 columns as PDF, CSV and HTML into a
// folder and prints the seconds each took and the peak resident memory.
//
//   reportdocs_bench <folder> [rows] [pdf|csv|html|all|table]
// ("table" only fills the report table, for the memory the table itself takes.)

#include "common/reportdocs/CVerdanePdfParser.h"
#include "common/reportdocs/ReportFiles.h"
#include "common/reportdocs/ReportTextOut.h"

#include <QDir>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Uses the steady clock, so a change of the system time during a run cannot distort the figure.
double Seconds(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads the process's high-water mark, which never falls: a later call also covers whatever
// earlier steps needed, even if they have since released it.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The cells must stand in the order of the titles in main's column list. The last one cycles
// through 0 to 89, so row 95 gets "5".
QStringList RowCells(int i)
{
    return {QStringLiteral("user%1").arg(i), QStringLiteral("CN=u%1,OU=Staff").arg(i),
            QStringLiteral("user%1@example.test").arg(i), QStringLiteral("01/02/2026 10:11:12"),
            QStringLiteral("%1").arg(i % 90)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: reportdocs_bench <folder> [rows] [pdf|csv|html|all|table]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number becomes 0 here, and the row loops then add nothing.
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
    // A word that matches none of the formats skips both blocks below; only the two memory figures
    // are printed and the exit code is 0.
    const QByteArray which = argc > 3 ? QByteArray(argv[3]) : QByteArray("all");
    QDir().mkpath(folder);
    const QStringList columns = {QStringLiteral("Name"), QStringLiteral("OU Name"), QStringLiteral("Email Address"),
                                 QStringLiteral("Password Last Set"), QStringLiteral("Days Since Password Set")};
    // Taken before any report work, so the growth up to the final peak can be told from what the
    // process already used.
    const long baseline = PeakKilobytes();

    // With "all" the final peak spans the PDF, the table and both text formats. For the memory of
    // one format, run it alone.
    if (which == "pdf" || which == "all") {
        // Straight through the writer: rows are generated as they are written,
        // so the peak memory is the writer's own.
        const auto start = std::chrono::steady_clock::now();
        ok::CVerdanePdfParser pdf;
        if (!pdf.CreatePdfFile(folder + QStringLiteral("/bench.pdf"))) return 1;
        pdf.BeginReport(QStringLiteral("Password Never Expire Users Report"), QStringLiteral("17-Dec-2026,09:05 AM"),
                        QStringLiteral("EXAMPLE.TEST"), QStringLiteral("All"));
        pdf.WriteTableHeader(columns);
        for (int i = 0; i < rows; ++i) pdf.WriteTableRow(RowCells(i));
        // Closing comes before the time is read, so the printed seconds include finishing the
        // file.
        if (!pdf.ClosePdfFile()) return 1;
        std::printf("pdf_seconds %.4f\npdf_pages %d\n", Seconds(start), pdf.PageCount());
    }
    // CSV and HTML share one table, filled before either timer starts; their seconds leave out the
    // filling.
    if (which == "csv" || which == "html" || which == "all" || which == "table") {
        ok::ReportTable table;
        for (const QString& title : columns) table.AddColumn(title);
        for (int i = 0; i < rows; ++i) {
            const QStringList cells = RowCells(i);
            // The last cell goes in as a number, not as the text in cells[4], with the same value:
            // row 95 gives 5.
            table.AddRow({cells[0], cells[1], cells[2], cells[3], qint64(i % 90)});
        }
        const ok::ReportHeaderValues header{QStringLiteral("Password Never Expire Users Report"),
                                            QStringLiteral("17-Dec-2026,09:05 AM"), QStringLiteral("EXAMPLE.TEST"),
                                            QStringLiteral("All"), std::nullopt};
        if (which == "csv" || which == "all") {
            const auto start = std::chrono::steady_clock::now();
            // As the programs write it: composed straight into the file.
            const QString columnLine = ok::CsvColumnLine(table);
            if (!ok::WriteUtf16ReportFile(folder + QStringLiteral("/bench.csv"), [&](ok::ReportTextOut& out) {
                    ok::ComposeCsvReport(out, header, columnLine, table, false);
                }))
                return 1;
            std::printf("csv_seconds %.4f\n", Seconds(start));
        }
        if (which == "html" || which == "all") {
            const auto start = std::chrono::steady_clock::now();
            if (!ok::WriteUtf16ReportFile(folder + QStringLiteral("/bench.html"), [&](ok::ReportTextOut& out) {
                    ok::ComposeHtmlReport(out, header, table, false);
                }))
                return 1;
            std::printf("html_seconds %.4f\n", Seconds(start));
        }
    }
    // An earlier failure returns 1 before this point, so these two lines appear only when every
    // requested file was written.
    std::printf("peak_kb %ld\nbaseline_kb %ld\n", PeakKilobytes(), baseline);
    return 0;
}
