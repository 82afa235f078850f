// The report table's exports and the CSV, HTML and PDF report files of the
// console and the scheduler.

#include "PdfProbe.h"
#include "Tollwick/reports/SchedulerReportFiles.h"
#include "common/reportdocs/ReportFiles.h"
#include "common/reportdocs/ReportTextOut.h"
#include "common/reportdocs/Utf8TextOut.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace ok {
namespace {

// Shared by the requests and the expected texts; FormatReportTimeIsEnglishTwelveHour ties it to a
// real date and time.
const QString kStamp = QStringLiteral("17-Dec-2026,09:05 AM");
const QString kHead =
    QStringLiteral("<head><meta http-equiv=\"content-type\" content=\"text-html; charset=utf-8\"></head>");

// Puts the little-endian byte order mark FF FE before the UTF-16 text, the form in which the
// report files are expected on disk.
QByteArray Utf16File(const QString& text) { return QByteArray("\xff\xfe", 2) + test::Utf16LeBytes(text); }

QString DecodeUtf16File(const QByteArray& bytes)
{
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xff\xfe", 2)));
    // Skips the two bytes of the mark and halves the rest, since a QChar is two bytes. The bytes
    // are taken in the machine's own order, so this relies on a little-endian host.
    return QString(reinterpret_cast<const QChar*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// A saved Password Never Expire report of EXAMPLE.TEST as CSV in DIR, and
// the head that file starts with.
ConsoleReportRequest SavedNeverExpiresCsv(const test::TempDir& dir)
{
    // The values are matched to the struct's fields by position, so their order must follow its
    // declaration. The day text is filled in although this kind prints no day line, which lets the
    // golden head below prove that it is ignored.
    return {ReportKind::NeverExpires,
            ReportFileUse::Saved,
            ReportFileFormat::Csv,
            dir.FilePath(QStringLiteral("r.csv")),
            kStamp,
            QStringLiteral("EXAMPLE.TEST"),
            QStringLiteral("All"),
            QStringLiteral("7 Days")};
}
// Label and value are parted by a tab, lines end in a bare LF, and an empty line divides the head
// from the column titles. The last LF belongs to the title line, so the first row can be appended
// directly.
const QString kNeverExpiresCsvHead = QStringLiteral(
    "Software Name :\tOstrik Kestrana : www.kestrana.example\n"
    "Report Name :\tPassword Never Expire Users Report\n"
    "Generated on :\t17-Dec-2026,09:05 AM\n"
    "Domain Name :\tEXAMPLE.TEST\n"
    "Selected OUs :\tAll\n"
    "\n"
    "Name\tOU Name\tEmail Address\tPassword Last Set\tDays Since Password Set\n");

// Rows whose cells exercise every quoting and escaping rule.
void AddAwkwardRows(ReportTable& table)
{
    // The commas in the second cell force quotes in the CSV although the separator is a tab. The
    // day count is a number, not text, so both kinds of cell are covered.
    table.AddRow({QStringLiteral("alice"), QStringLiteral("CN=Alice,OU=Staff,DC=example,DC=test"),
                  QStringLiteral("alice@example.test"), QStringLiteral("01/02/2026 10:11:12"), qint64(42)});
    // For the CSV this row covers doubled quotes, a semicolon that forces quoting, an empty cell
    // and a CR LF that becomes LF inside quotes. For the HTML it covers angle brackets and the
    // blank that stands in for an empty cell.
    table.AddRow({QStringLiteral("say \"hi\""), QStringLiteral("a;b"), QString(), QStringLiteral("x<y & z>w"),
                  QStringLiteral("two\r\nlines")});
}

TEST(ReportFiles, FormatReportTimeIsEnglishTwelveHour)
{
    // The seconds are dropped, not rounded into the minute: 9:05:07 gives 09:05 AM.
    EXPECT_EQ(FormatReportTime(QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7))), kStamp);
    EXPECT_EQ(FormatReportTime(QDateTime(QDate(2026, 3, 1), QTime(21, 30))), QStringLiteral("01-Mar-2026,09:30 PM"));
    // Midnight is hour 0 but has to print as 12 AM.
    EXPECT_EQ(FormatReportTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0))), QStringLiteral("01-Mar-2026,12:00 AM"));
}

TEST(ReportFiles, ConsoleCsvGoldenBytes)
{
    test::TempDir dir;
    // The grid takes its columns from the kind's own table, so the titles in the golden head are
    // checked against that table as well.
    ReportTable grid(ReportKindInfoOf(ReportKind::NeverExpires).consoleColumns);
    AddAwkwardRows(grid);
    ConsoleReportRequest request = SavedNeverExpiresCsv(dir);
    QString error;
    ASSERT_TRUE(WriteConsoleReportFile(request, grid, &error)) << error.toStdString();
    const QString expected =
        kNeverExpiresCsvHead +
        QStringLiteral(
            "alice\t\"CN=Alice,OU=Staff,DC=example,DC=test\"\talice@example.test\t01/02/2026 10:11:12\t42\n"
            "\"say \"\"hi\"\"\"\t\"a;b\"\t\tx<y & z>w\t\"two\nlines\"");
    // The last row has no line end after it. Comparing whole files also catches a stray byte
    // behind the text.
    EXPECT_EQ(test::ReadFileBytes(request.path), Utf16File(expected));

    // Only the kind and the use change from here on, and the same grid is composed again in
    // memory. The head therefore depends on the request and not on the columns of the grid.
    request.use = ReportFileUse::Mailed;  // the next-logon page's mailed CSV names itself differently
    request.kind = ReportKind::ChangeAtNextLogon;
    EXPECT_TRUE(
        ComposeConsoleCsv(request, grid).startsWith(QStringLiteral("Software Name :\tOstrik Kestrana for : www.")));
    // A mailed report of another kind keeps the usual software line, so the special wording needs
    // both the mailed use and the next-logon kind. This kind also prints the day line, followed by
    // the empty line that closes the head.
    request.kind = ReportKind::Expired;
    EXPECT_TRUE(ComposeConsoleCsv(request, grid).startsWith(QStringLiteral("Software Name :\tOstrik Kestrana : www.")));
    EXPECT_TRUE(ComposeConsoleCsv(request, grid).contains(QStringLiteral("\nSelected Days :\t7 Days\n\n")));
}

// Directory text that a spreadsheet would run is written as text; the
// computed cells (dates, day counts, "N/A", the placeholders) are not touched.
TEST(ReportFiles, ConsoleCsvKeepsDirectoryTextFromRunningAsAFormula)
{
    test::TempDir dir;
    ReportTable grid(ReportKindInfoOf(ReportKind::NeverExpires).consoleColumns);
    // The first three columns hold directory text and the last two hold computed values. The name
    // begins with an equals sign, so it gets an apostrophe first and is then quoted for its comma
    // and quotes. The -3 stays bare, though it is passed as text here, because the column decides
    // and not the type of the cell.
    grid.AddRow({QStringLiteral("=HYPERLINK(\"http://x.test\",\"open\")"), QStringLiteral("CN=a\\,b,DC=test"),
                 QStringLiteral("@x.test"), QStringLiteral("01/02/2026 10:11:12"), QStringLiteral("-3")});
    // The OU begins with a lone CR, which also calls for the apostrophe. Unlike a CR LF pair it is
    // not turned into LF, so it stays as it is inside the quotes.
    grid.AddRow({QStringLiteral("-alice"), QStringLiteral("\rCN=cr"), QStringLiteral("+b@x.test"),
                 QStringLiteral("Must Change at Next Logon"), QStringLiteral("N/A")});
    // A leading tab counts as a risky start too, so the name gets both apostrophe and quotes. The
    // placeholder in the email column is left bare.
    grid.AddRow({QStringLiteral("\tbob"), QStringLiteral("CN=bob"), QStringLiteral("mail address not specified !"),
                 QStringLiteral("Never Expired"), QStringLiteral("Today")});
    // The same signs further inside a name do no harm; only the first character is looked at, so
    // this name is written unchanged.
    grid.AddRow({QStringLiteral("carol=+-@"), QStringLiteral("CN=carol"), QStringLiteral("c@x.test"),
                 QStringLiteral("01/02/2026 10:11:12"), QStringLiteral("12")});
    ConsoleReportRequest request = SavedNeverExpiresCsv(dir);
    QString error;
    ASSERT_TRUE(WriteConsoleReportFile(request, grid, &error)) << error.toStdString();
    const QString expected = kNeverExpiresCsvHead +
                             QStringLiteral(
                                 "\"'=HYPERLINK(\"\"http://"
                                 "x.test\"\",\"\"open\"\")\"\t\"CN=a\\,b,DC=test\"\t'@x.test\t01/02/2026 10:11:12\t-3\n"
                                 "'-alice\t\"'\rCN=cr\"\t'+b@x.test\tMust Change at Next Logon\tN/A\n"
                                 "\"'\tbob\"\tCN=bob\tmail address not specified !\tNever Expired\tToday\n"
                                 "carol=+-@\tCN=carol\tc@x.test\t01/02/2026 10:11:12\t12");
    EXPECT_EQ(test::ReadFileBytes(request.path), Utf16File(expected));
    // The HTML file shows the names as they are.
    EXPECT_TRUE(ComposeConsoleHtml(request, grid).contains(QStringLiteral("<TD>-alice</TD>")));
}

// A mailed report is composed straight into UTF-8: the same bytes as the
// text's own UTF-8, whatever the cells hold (beyond Latin-1, a pair of
// surrogates, a lone one, numbers, empty cells, angle brackets).
TEST(ReportFiles, HtmlComposedAsUtf8IsTheTextsUtf8)
{
    // Two ways to the same report are compared: pieces streamed into the UTF-8 sink, and one
    // QString converted at the end. They must agree byte for byte, or a mailed report would differ
    // from the exported text.
    ReportTable table(ReportKindInfoOf(ReportKind::SoonToExpire).consoleColumns);
    AddAwkwardRows(table);
    // The third cell holds a surrogate pair, which must become one four-byte sequence. The fourth
    // starts with half a pair, for which the sink must write whatever toUtf8 writes. The number is
    // the smallest qint64, spelled as a subtraction because its positive value does not fit the
    // type.
    table.AddRow({QStringLiteral("Jürgen Groß"), QStringLiteral("Zażółć <gęślą> jaźń"),
                  QStringLiteral("山田 \U0001F600"), QString(QChar(0xD800)) + QStringLiteral("x"),
                  qint64(-9223372036854775807LL - 1)});
    const QString head = QStringLiteral("<b>Ré \U0001F600</b>");
    Utf8TextOut out;
    out << head;
    AppendReportTableHtml(out, table);
    // The sink also takes Latin-1 text and single characters. Byte E9 must be widened to the two
    // bytes C3 A9 and not copied, and the euro sign takes three bytes.
    out << QLatin1String("caf\xe9") << QChar(0x20AC);
    EXPECT_EQ(out.TakeBytes(), (head + ExportReportTableHtml(table) + QStringLiteral("café€")).toUtf8());
}

TEST(ReportFiles, ConsoleHtmlGoldenBytes)
{
    test::TempDir dir;
    ReportTable grid(ReportKindInfoOf(ReportKind::SoonToExpire).consoleColumns);
    // Cells are placed by position. In this kind the third column is Password Last Set, so the
    // address of alice lands under that title in the expected text; the test is about the markup
    // and not about matching data to titles.
    AddAwkwardRows(grid);
    // The domain carries a tag to show that header values are escaped like cells: it comes out as
    // EXAMPLE&lt;b&gt; in the expected text. The semicolon in the OU list passes through
    // unchanged, and this kind does print its day line.
    ConsoleReportRequest request{ReportKind::SoonToExpire,
                                 ReportFileUse::Saved,
                                 ReportFileFormat::Html,
                                 dir.FilePath(QStringLiteral("r.html")),
                                 kStamp,
                                 QStringLiteral("EXAMPLE<b>"),
                                 QStringLiteral("Staff;Sales"),
                                 QStringLiteral("45")};
    ASSERT_TRUE(WriteConsoleReportFile(request, grid));
    const QString expected =
        kHead +
        QStringLiteral(
            "<b>Ostrik Kestrana : <a href =\"https://www.kestrana.example\">www.kestrana.example</a>"
            "<br>Report Name : Soon To Expire Users Report"
            "<br>Generated on : 17-Dec-2026,09:05 AM"
            "<br>Domain Name: EXAMPLE&lt;b&gt;"
            "<br>Selected OUs : Staff;Sales"
            "<br>Selected Days : 45"
            "</b><br><br>"
            "<TABLE BORDER=1>\r\n"
            " <TR>\r\n"
            "  <TH>Name</TH>\r\n  <TH>OU Name</TH>\r\n  <TH>Password Last Set</TH>\r\n"
            "  <TH>Email Address</TH>\r\n  <TH>Password Expiry Date</TH>\r\n"
            "</TR>\r\n"
            " <TR>\r\n"
            "  <TD>alice</TD>\r\n  <TD>CN=Alice,OU=Staff,DC=example,DC=test</TD>\r\n  <TD>alice@example.test</TD>\r\n"
            "  <TD>01/02/2026 10:11:12</TD>\r\n  <TD>42</TD>\r\n"
            " </TR>\r\n"
            " <TR>\r\n"
            "  <TD>say \"hi\"</TD>\r\n  <TD>a;b</TD>\r\n  <TD>&nbsp;</TD>\r\n  <TD>x&lt;y & z&gt;w</TD>\r\n"
            "  <TD>two\r\nlines</TD>\r\n"
            " </TR>\r\n"
            "</TABLE>\r\n");
    // Inside a cell the CR LF is kept here, while the CSV shortens it to LF.
    EXPECT_EQ(test::ReadFileBytes(request.path), Utf16File(expected));

    request.use = ReportFileUse::Mailed;  // this page's mailed HTML has no blank before the link
    EXPECT_TRUE(ComposeConsoleHtml(request, grid).contains(QStringLiteral("<b>Ostrik Kestrana :<a href =\"")));
    // Another kind keeps the blank before the link in its mailed form. It also leaves out the day
    // line, although the request still carries 45.
    request.kind = ReportKind::NeverExpires;
    EXPECT_TRUE(ComposeConsoleHtml(request, grid).contains(QStringLiteral("<b>Ostrik Kestrana : <a href =\"")));
    EXPECT_FALSE(ComposeConsoleHtml(request, grid).contains(QStringLiteral("Selected Days")));
}

TEST(ReportFiles, ConsolePdfAndUnwritablePaths)
{
    test::TempDir dir;
    ReportTable grid(ReportKindInfoOf(ReportKind::RecentLogonFailures).consoleColumns);
    // Seven cells for seven columns, with the fifth left empty, so the values after it must still
    // reach the page.
    grid.AddRow({QStringLiteral("bob"), QStringLiteral("CN=Bob"), QStringLiteral("bob@example.test"),
                 QStringLiteral("12/01/2026 08:00:00"), QString(), qint64(3), QStringLiteral("Never Expired")});
    ConsoleReportRequest request{ReportKind::RecentLogonFailures,
                                 ReportFileUse::Saved,
                                 ReportFileFormat::Pdf,
                                 dir.FilePath(QStringLiteral("r.pdf")),
                                 kStamp,
                                 QStringLiteral("EXAMPLE.TEST"),
                                 QStringLiteral("All"),
                                 QStringLiteral("All Days")};
    ASSERT_TRUE(WriteConsoleReportFile(request, grid));
    EXPECT_EQ(test::QpdfCheck(request.path), 0);
    // PDF output is checked through its extracted text and not byte for byte. The fragments come
    // from the title, the day line, a column heading and the row.
    const QString text = test::PdfToText(request.path);
    for (const char* expected :
         {"Recent Logon Failures Report", "Selected Days:", "All Days", "Bad Password", "bob", "Never Expired"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;

    // The folder in the path does not exist, and each format has to report that with a message and
    // leave no file behind. The suffix is the same every time, since the format is taken from the
    // request and not from the file name.
    for (ReportFileFormat format : {ReportFileFormat::Csv, ReportFileFormat::Html, ReportFileFormat::Pdf}) {
        request.format = format;
        request.path = dir.FilePath(QStringLiteral("missing/r.x"));
        QString error;
        EXPECT_FALSE(WriteConsoleReportFile(request, grid, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(request.path));
    }
}

TEST(ReportFiles, NonAsciiNamesThroughAllThreeFormats)
{
    test::TempDir dir;
    // These letters lie outside Latin-1, and the two names need different scripts, so a writer
    // limited to one eight-bit code page could not carry both in one report.
    const QString polish = QStringLiteral("Łukasz Żółć");
    const QString cyrillic = QStringLiteral("Дмитрий Иванов");
    ReportTable grid(ReportKindInfoOf(ReportKind::NeverExpires).consoleColumns);
    grid.AddRow({polish, QStringLiteral("OU=Kraków"), QStringLiteral("l@example.test"), QString(), qint64(1)});
    grid.AddRow({cyrillic, QStringLiteral("OU=Москва"), QStringLiteral("d@example.test"), QString(), qint64(2)});
    // One request serves all three formats: only format and path change between the calls. After
    // the last change the path names the PDF, which the checks below rely on.
    ConsoleReportRequest request{ReportKind::NeverExpires,
                                 ReportFileUse::Saved,
                                 ReportFileFormat::Csv,
                                 dir.FilePath(QStringLiteral("r.csv")),
                                 kStamp,
                                 QStringLiteral("PRZYKŁAD.TEST"),
                                 QStringLiteral("All"),
                                 QString()};
    ASSERT_TRUE(WriteConsoleReportFile(request, grid));
    request.format = ReportFileFormat::Html;
    request.path = dir.FilePath(QStringLiteral("r.html"));
    ASSERT_TRUE(WriteConsoleReportFile(request, grid));
    request.format = ReportFileFormat::Pdf;
    request.path = dir.FilePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(WriteConsoleReportFile(request, grid));

    const QString csv = DecodeUtf16File(test::ReadFileBytes(dir.FilePath(QStringLiteral("r.csv"))));
    const QString html = DecodeUtf16File(test::ReadFileBytes(dir.FilePath(QStringLiteral("r.html"))));
    EXPECT_EQ(test::QpdfCheck(request.path), 0);
    const QString pdf = test::PdfToText(request.path);
    // The domain is in the list so that header text is covered as well as cells. For the PDF a
    // match also needs character codes that can be mapped back to text, not just glyphs that look
    // right.
    for (const QString& name :
         {polish, cyrillic, QStringLiteral("Kraków"), QStringLiteral("Москва"), QStringLiteral("PRZYKŁAD.TEST")}) {
        EXPECT_TRUE(csv.contains(name)) << name.toStdString();
        EXPECT_TRUE(html.contains(name)) << name.toStdString();
        EXPECT_TRUE(pdf.contains(name)) << name.toStdString() << "\n" << pdf.toStdString();
    }
}

// A report far longer than one write: the file gets exactly the text composed
// in memory, also where a row ends in a carriage return just before the next
// row's line end (quoted, so that it cannot pair with that line end).
TEST(ReportFiles, LongReportsAreWrittenWhole)
{
    test::TempDir dir;
    ReportTable grid(ReportKindInfoOf(ReportKind::NeverExpires).consoleColumns);
    const int rows = 20000;
    // The rows differ only in the user number and the count, which runs from 0 down to -19999. A
    // lost, repeated or swapped piece therefore shows in the comparison.
    for (int i = 0; i < rows; ++i)
        grid.AddRow({QStringLiteral("user%1").arg(i), QStringLiteral("a;\"b\""), QStringLiteral("two\r\nlines <x>"),
                     qint64(-i), QStringLiteral("cr\r")});
    const ReportHeaderValues header{QStringLiteral("R"), kStamp, QStringLiteral("D"), QStringLiteral("All"),
                                    QStringLiteral("7")};

    // The file version hands the writer a callback that composes piece by piece, while the version
    // without a sink returns the whole text. Both get the same arguments, so the two results must
    // be equal.
    const QString csvPath = dir.FilePath(QStringLiteral("r.csv"));
    ASSERT_TRUE(WriteUtf16ReportFile(
        csvPath, [&](ReportTextOut& out) { ComposeCsvReport(out, header, CsvColumnLine(grid), grid, true); }));
    const QString csv = ComposeCsvReport(header, CsvColumnLine(grid), grid, true);
    EXPECT_EQ(test::ReadFileBytes(csvPath), Utf16File(csv));
    // The pattern spans the end of one row and the start of the next, so 20000 rows hold it 19999
    // times. The CR before the closing quote must survive, although the CR LF inside the third
    // cell is shortened to LF.
    EXPECT_EQ(csv.count(QStringLiteral("\t\"cr\r\"\nuser")), rows - 1);
    EXPECT_TRUE(csv.endsWith(QStringLiteral("\nuser19999\t\"a;\"\"b\"\"\"\t\"two\nlines <x>\"\t-19999\t\"cr\r\"")));

    const QString htmlPath = dir.FilePath(QStringLiteral("r.html"));
    ASSERT_TRUE(
        WriteUtf16ReportFile(htmlPath, [&](ReportTextOut& out) { ComposeHtmlReport(out, header, grid, true); }));
    const QString html = ComposeHtmlReport(header, grid, true);
    EXPECT_EQ(test::ReadFileBytes(htmlPath), Utf16File(html));
    EXPECT_EQ(html.count(QStringLiteral("<TD>two\r\nlines &lt;x&gt;</TD>")), rows);
}

// Runs the scheduler's report writer against a data folder of its own. Each test gets a new
// fixture object, so folder and grids start empty. The variable belongs to the whole process, so
// it is removed afterwards to keep later tests from seeing a deleted folder.
class SchedulerReportFiles : public ::testing::Test {
protected:
    void SetUp() override { qputenv("OSTRIK_DATA_DIR", m_dir.Path().toUtf8()); }
    void TearDown() override { qunsetenv("OSTRIK_DATA_DIR"); }

    // Fixes all arguments but title and format, with a time that prints as kStamp. The title picks
    // the kind of report and thereby which of the grids is written. A refusal comes back as an
    // empty optional, with the reason in the error text if one is passed.
    std::optional<QString> Write(const QString& title, const QString& format, QString* error = nullptr)
    {
        return WriteReportFile(m_grids, QStringLiteral("7"), title, QStringLiteral("EXAMPLE.TEST"),
                               QStringLiteral("All"), QStringLiteral("7 Days"), format,
                               QDateTime(QDate(2026, 12, 17), QTime(9, 5)), error);
    }

    test::TempDir m_dir;
    SchedulerReportGrids m_grids;
};

TEST_F(SchedulerReportFiles, EmptyGridGoldenBytes)
{
    const std::optional<QString> csv = Write(QStringLiteral("Soon To Expire Users Report"), QStringLiteral("CSV"));
    ASSERT_TRUE(csv);
    // The path is built from the data folder, the format, the domain and the title, with the
    // format again as suffix. That is why title and domain have to be checked before they are
    // used.
    EXPECT_EQ(*csv, m_dir.Path() + QStringLiteral("/test/CSV/EXAMPLE.TEST/Soon To Expire Users Report.CSV"));
    // The scheduler writes its own column line, in capitals and with a blank before the line end,
    // unlike the console's CSV. Without rows, the notice takes the place of the first row.
    EXPECT_EQ(test::ReadFileBytes(*csv),
              Utf16File(QStringLiteral("Software Name :\tOstrik Kestrana : www.kestrana.example\n"
                                       "Report Name :\tSoon To Expire Users Report\n"
                                       "Generated on :\t17-Dec-2026,09:05 AM\n"
                                       "Domain Name :\tEXAMPLE.TEST\n"
                                       "Selected OUs :\tAll\n"
                                       "Selected Days :\t7 Days\n"
                                       "\n"
                                       "NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tPASSWORD EXPIRY DATE \n"
                                       "No users  found  in given criteria.")));

    const std::optional<QString> html =
        Write(QStringLiteral("Password Never Expire Users Report"), QStringLiteral("HTML"));
    ASSERT_TRUE(html);
    // In HTML the notice follows the closed table. The day line is missing although Write passes 7
    // Days, because this kind has none.
    EXPECT_EQ(
        test::ReadFileBytes(*html),
        Utf16File(kHead + QStringLiteral(
                              "<b>Ostrik Kestrana : <a href =\"https://www.kestrana.example\">www.kestrana.example</a>"
                              "<br>Report Name : Password Never Expire Users Report"
                              "<br>Generated on : 17-Dec-2026,09:05 AM"
                              "<br>Domain Name: EXAMPLE.TEST"
                              "<br>Selected OUs : All"
                              "</b><br><br>"
                              "<TABLE BORDER=1>\r\n <TR>\r\n"
                              "  <TH>Name</TH>\r\n  <TH>OU Name</TH>\r\n  <TH>Email Address</TH>\r\n"
                              "  <TH>Password Last Set</TH>\r\n  <TH>Days Since Password Set</TH>\r\n"
                              "</TR>\r\n</TABLE>\r\n"
                              "No users  found  in given criteria.")));

    const std::optional<QString> pdf = Write(QStringLiteral("Recent Logon Failures Report"), QStringLiteral("PDF"));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(test::QpdfCheck(*pdf), 0);
    const QString text = test::PdfToText(*pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Bad Password"))) << text.toStdString();
    // The notice contains double blanks, so only its two ends are looked for; how the extraction
    // spaces or breaks the middle then does not matter.
    EXPECT_TRUE(text.contains(QStringLiteral("No users"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("criteria.")));
}

TEST_F(SchedulerReportFiles, RowsColumnLinesTitlesAndReplacement)
{
    // This is a reference into the fixture's grids, so rows added or removed through it are what
    // the next Write puts into the file.
    ReportTable& changed = m_grids.Grid(ReportKind::PasswordChanged);
    changed.AddRow({QStringLiteral("carol"), QStringLiteral("CN=Carol,DC=example"), QStringLiteral("c@example.test"),
                    QStringLiteral("12/01/2026 08:00:00"), qint64(16), QStringLiteral("two\r\nlines")});
    const std::optional<QString> csv = Write(QStringLiteral("Password Changed Users Report"), QStringLiteral("CSV"));
    ASSERT_TRUE(csv);
    const QString text = DecodeUtf16File(test::ReadFileBytes(*csv));
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "\n\nNAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET\tPASSWORD EXPIRY DATE \n"
        "carol\t\"CN=Carol,DC=example\"\tc@example.test\t12/01/2026 08:00:00\t16\t\"two\nlines\"")));
    // Lines end in LF and the CR LF inside the cell was shortened, so no CR may remain in the
    // file.
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));

    // The PDF of this kind carries the other title; its file keeps the file name stem.
    const std::optional<QString> pdf = Write(QStringLiteral("Password Changed Users Report"), QStringLiteral("PDF"));
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->endsWith(QStringLiteral("/test/PDF/EXAMPLE.TEST/Password Changed Users Report.PDF")));
    EXPECT_EQ(test::QpdfCheck(*pdf), 0);
    const QString pdfText = test::PdfToText(*pdf);
    // The second check is needed to show that the title used for the file name does not appear on
    // the page as well.
    EXPECT_TRUE(pdfText.contains(QStringLiteral("Password Change Users Report")));
    EXPECT_FALSE(pdfText.contains(QStringLiteral("Password Changed Users Report")));
    EXPECT_TRUE(pdfText.contains(QStringLiteral("carol")));

    // The kinds without a day line ignore the day text in every format.
    for (const char* format : {"CSV", "HTML"}) {
        // The grid of this kind is empty, so the file is only a head and the notice; that is
        // enough to look for the day line.
        const std::optional<QString> path =
            Write(QStringLiteral("Password Change At Next Logon Users Report"), QString::fromLatin1(format));
        ASSERT_TRUE(path);
        EXPECT_FALSE(DecodeUtf16File(test::ReadFileBytes(*path)).contains(QStringLiteral("Selected Days")));
    }

    // A second call replaces the file.
    changed.RemoveAllRows();
    // Title, domain and format are unchanged, so the file lands on the same path and can be read
    // through the earlier result. The new text is shorter than the old, so a file that was not cut
    // would still end in the old row.
    ASSERT_TRUE(Write(QStringLiteral("Password Changed Users Report"), QStringLiteral("CSV")));
    EXPECT_TRUE(DecodeUtf16File(test::ReadFileBytes(*csv)).endsWith(QString::fromUtf16(kEmptyReportLine)));
}

TEST_F(SchedulerReportFiles, CsvKeepsDirectoryTextFromRunningAsAFormula)
{
    // The count of -2 is a number in a computed column and keeps its minus without an apostrophe.
    // The name needs no quotes, since it holds no separator, quote or line break; the apostrophe
    // alone is enough.
    m_grids.Grid(ReportKind::PasswordChanged)
        .AddRow({QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("-CN=x"), QStringLiteral("@m.test"),
                 QStringLiteral("12/01/2026 08:00:00"), qint64(-2), QStringLiteral("Never Expired")});
    // An ordinary second row shows that harmless values are written without apostrophe or quotes.
    m_grids.Grid(ReportKind::PasswordChanged)
        .AddRow({QStringLiteral("dave"), QStringLiteral("CN=dave"), QStringLiteral("d@x.test"),
                 QStringLiteral("12/01/2026 08:00:00"), qint64(3), QStringLiteral("N/A")});
    const std::optional<QString> csv = Write(QStringLiteral("Password Changed Users Report"), QStringLiteral("CSV"));
    ASSERT_TRUE(csv);
    EXPECT_EQ(test::ReadFileBytes(*csv),
              Utf16File(QStringLiteral(
                  "Software Name :\tOstrik Kestrana : www.kestrana.example\n"
                  "Report Name :\tPassword Changed Users Report\n"
                  "Generated on :\t17-Dec-2026,09:05 AM\n"
                  "Domain Name :\tEXAMPLE.TEST\n"
                  "Selected OUs :\tAll\n"
                  "Selected Days :\t7 Days\n"
                  "\n"
                  "NAME\tOU NAME\tEMAIL ADDRESS\tPASSWORD LAST SET\tDAYS SINCE PASSWORD SET\tPASSWORD EXPIRY DATE \n"
                  "'=cmd|' /C calc'!A0\t'-CN=x\t'@m.test\t12/01/2026 08:00:00\t-2\tNever Expired\n"
                  "dave\tCN=dave\td@x.test\t12/01/2026 08:00:00\t3\tN/A")));

    // A TAB in a name cannot shift the row's columns or carry a formula past
    // the apostrophe into a cell of its own.
    m_grids.Grid(ReportKind::PasswordChanged).RemoveAllRows();
    // Three cases in one row: the name starts harmlessly, so it gets quotes only. The OU is quoted
    // for its closing CR. The address starts with a tab and gets apostrophe and quotes.
    m_grids.Grid(ReportKind::PasswordChanged)
        .AddRow({QStringLiteral("x\t=cmd|' /C calc'!A0"), QStringLiteral("CN=x\r"), QStringLiteral("\t@m.test"),
                 QStringLiteral("12/01/2026 08:00:00"), qint64(3), QStringLiteral("N/A")});
    ASSERT_TRUE(Write(QStringLiteral("Password Changed Users Report"), QStringLiteral("CSV")));
    EXPECT_TRUE(DecodeUtf16File(test::ReadFileBytes(*csv))
                    .endsWith(QStringLiteral("PASSWORD EXPIRY DATE \n"
                                             "\"x\t=cmd|' /C calc'!A0\"\t\"CN=x\r\"\t\"'\t@m.test\"\t"
                                             "12/01/2026 08:00:00\t3\tN/A")));
}

TEST_F(SchedulerReportFiles, RefusalsAreErrorsNotPaths)
{
    QString error;
    // Format names are matched exactly, capitals included, and so are the titles in the next call.
    // Neither refusal may create a folder, which the check on the test folder proves.
    EXPECT_FALSE(Write(QStringLiteral("Soon To Expire Users Report"), QStringLiteral("csv"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Write(QStringLiteral("soon to expire users report"), QStringLiteral("CSV")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.FilePath(QStringLiteral("test"))));

    // The domain becomes a folder name, so values that would climb out of the format's folder or
    // add a level to it are refused.
    EXPECT_FALSE(WriteReportFile(m_grids, QString(), QStringLiteral("Soon To Expire Users Report"),
                                 QStringLiteral(".."), QString(), QString(), QStringLiteral("CSV")));
    EXPECT_FALSE(WriteReportFile(m_grids, QString(), QStringLiteral("Soon To Expire Users Report"),
                                 QStringLiteral("a/b"), QString(), QString(), QStringLiteral("CSV")));

    // The folder cannot be made: a file stands where it should be.
    ASSERT_TRUE(test::WriteFileBytes(m_dir.FilePath(QStringLiteral("test/PDF")), "x"));
    // Cleared first, because the message from the refused format would otherwise satisfy the last
    // check.
    error.clear();
    EXPECT_FALSE(Write(QStringLiteral("Soon To Expire Users Report"), QStringLiteral("PDF"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportTableModel, GridsHaveTheirColumnsAndCellsReadAsText)
{
    const SchedulerReportGrids grids;
    EXPECT_EQ(grids.Grid(ReportKind::RecentLogonFailures).ColumnCount(), 7);
    // Columns count from 0, so 6 is the last of the seven.
    EXPECT_EQ(grids.Grid(ReportKind::RecentLogonFailures).Column(6).width, 200);
    EXPECT_EQ(grids.Grid(ReportKind::NeverExpires).ColumnTitles(),
              grids.Grid(ReportKind::ChangeAtNextLogon).ColumnTitles());

    ReportTable table({{QStringLiteral("A"), 10}, {QStringLiteral("B"), 10}});
    // The missing second cell reads as empty text, so a short row still yields one text per
    // column.
    table.AddRow({qint64(-7)});  // fewer cells than columns
    EXPECT_EQ(table.RowTexts(0), (QStringList{QStringLiteral("-7"), QString()}));
    // A one-column row with nothing in it is left out of the text export.
    ReportTable single({{QStringLiteral("A"), 10}});
    // The line end stands between rows that are written, not after each one, so dropping the
    // middle row leaves a single CR LF and no empty line.
    single.AddRow({QStringLiteral("x")});
    single.AddRow({QString()});
    single.AddRow({QStringLiteral("y")});
    EXPECT_EQ(ExportReportTableText(single, QStringLiteral("\t")), QStringLiteral("x\r\ny"));
}

}  // namespace
}  // namespace ok
