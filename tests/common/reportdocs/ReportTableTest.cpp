// The report table keeps its rows compactly: every cell reads back exactly as
// it was added, the exports read the kept cells as the texts they were, and
// copies of a table stay independent.

#include "common/reportdocs/ReportTable.h"
#include "common/reportdocs/ReportTextOut.h"
#include "common/reportdocs/Utf8TextOut.h"

#include <gtest/gtest.h>
#include <limits>

namespace ok {
namespace {

QString Units(std::initializer_list<char16_t> units)
{
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

// A cell as a failure shows it: its kind, and a text's UTF-16 units.
std::string Shown(const ReportCell& cell)
{
    if (const qint64* number = std::get_if<qint64>(&cell)) return "number " + std::to_string(*number);
    std::string shown = "text";
    for (const QChar c : std::get<QString>(cell)) shown += ' ' + QString::number(c.unicode(), 16).toStdString();
    return shown;
}

QList<ReportColumn> Columns(int count)
{
    QList<ReportColumn> columns;
    for (int c = 0; c < count; ++c) columns.append({QStringLiteral("C%1").arg(c), 50});
    return columns;
}

// Rows of every kind of cell, of different lengths; the table they go into
// has five columns.
QList<QList<ReportCell>> AwkwardRows()
{
    const QString longText = QString(70000, QLatin1Char('x')) + QStringLiteral("ü");  // ends past 16 bits
    return {
        {},
        {QString(), QStringLiteral(""), QStringLiteral("plain")},
        {qint64(0), qint64(-1), qint64(42), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
        {QStringLiteral("Jürgen Groß"), QStringLiteral("山田 \U0001F600"), QStringLiteral("€<>")},
        // Lone surrogates, alone, between ASCII, beside a whole pair, after non-ASCII.
        {Units({0xD800}), Units({u'a', 0xDC00, u'b'}), Units({0xDBFF, 0xD83D, 0xDE00}),
         QStringLiteral("é") + QChar(0xDFFF)},
        {QString(QChar(0)), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("two\r\nlines\n"),
         QStringLiteral("\r")},
        // A leading U+FEFF is a character of the cell, not a byte order mark.
        {Units({0xFEFF, u'x'}), Units({0xFEFF}), Units({0xFFFF, 0xFFFE})},
        {longText, qint64(5), longText},
        // More cells than the table has columns.
        {qint64(7), QStringLiteral("ä"), qint64(-7), Units({0xD83D}), QString(), QStringLiteral("sixth"),
         qint64(123456789012345)},
        {QStringLiteral("x")},
    };
}

TEST(ReportTable, EveryCellReadsBackAsItWasAdded)
{
    const QList<QList<ReportCell>> rows = AwkwardRows();
    ReportTable table(Columns(5));
    for (const QList<ReportCell>& row : rows) table.AddRow(row);
    ASSERT_EQ(table.RowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = -1; c <= 8; ++c) {
            const bool held = c >= 0 && c < rows[r].size();
            const ReportCell expected = held ? rows[r][c] : ReportCell(QString());
            EXPECT_EQ(Shown(table.Cell(r, c)), Shown(expected)) << "row " << r << ", column " << c;
            EXPECT_EQ(table.CellText(r, c), ReportCellText(expected)) << "row " << r << ", column " << c;
        }
        const QStringList texts = table.RowTexts(r);
        ASSERT_EQ(texts.size(), 5);
        for (int c = 0; c < 5; ++c) EXPECT_EQ(texts[c], table.CellText(r, c));
    }
    table.RemoveAllRows();
    EXPECT_EQ(table.RowCount(), 0);
    table.AddRow({QStringLiteral("again")});
    EXPECT_EQ(table.CellText(0, 0), QStringLiteral("again"));
    EXPECT_EQ(table.ColumnCount(), 5);
}

TEST(ReportTable, CopiesChangedAfterwardsLeaveEachOtherAlone)
{
    ReportTable original(Columns(2));
    original.AddRow({QStringLiteral("a"), qint64(1)});
    original.AddRow({Units({0xD800})});

    ReportTable grown = original;
    grown.AddRow({QStringLiteral("c"), Units({0xDC00})});
    ReportTable emptied = original;
    emptied.RemoveAllRows();
    emptied.AddRow({QStringLiteral("z")});
    original.AddRow({QStringLiteral("b")});

    EXPECT_EQ(original.RowCount(), 3);
    EXPECT_EQ(original.RowTexts(2), (QStringList{QStringLiteral("b"), QString()}));
    EXPECT_EQ(grown.RowCount(), 3);
    EXPECT_EQ(grown.RowTexts(2), (QStringList{QStringLiteral("c"), Units({0xDC00})}));
    EXPECT_EQ(emptied.RowCount(), 1);
    EXPECT_EQ(emptied.CellText(0, 0), QStringLiteral("z"));
    for (const ReportTable* table : {&original, &grown}) {
        EXPECT_EQ(Shown(table->Cell(0, 1)), Shown(qint64(1)));
        EXPECT_EQ(table->CellText(1, 0), Units({0xD800}));
    }
}

// The exports write a kept cell exactly as they write the text it was: the
// CSV rules see the same characters, the HTML in UTF-8 is the UTF-8 of the
// HTML text, whatever the cells hold.
TEST(ReportTable, ExportsWriteKeptCellsAsTheirTexts)
{
    QList<ReportColumn> columns = Columns(3);
    columns[0].directoryText = true;
    ReportTable table(columns);
    table.AddRow({QStringLiteral("=ü"), QStringLiteral("\"ö\";"), qint64(-5)});
    table.AddRow({Units({0xD800, u'"'}), QStringLiteral("Ω\r\nx"), QStringLiteral("<ä>")});
    table.AddRow({QStringLiteral("-") + QChar(0xDFFF), QString(QChar(0)), Units({0xFEFF, u','})});
    const QString csv = ExportReportTableText(table, QStringLiteral("\t"));
    EXPECT_EQ(csv, QStringLiteral("'=ü\t\"\"\"ö\"\";\"\t-5\r\n") + u'"' + QChar(0xD800) +
                       QStringLiteral("\"\"\"\t\"Ω\r\nx\"\t<ä>\r\n'-") + QChar(0xDFFF) + u'\t' + QChar(0) + u'\t' +
                       u'"' + QChar(0xFEFF) + QStringLiteral(",\""));
    ReportTextOut folded;
    AppendReportTableText(folded, table, u";", true);
    EXPECT_TRUE(folded.TakeText().contains(QStringLiteral("\"Ω\nx\";<ä>\n")));

    const QString html = ExportReportTableHtml(table);
    EXPECT_TRUE(html.contains(QStringLiteral("  <TD>&lt;ä&gt;</TD>\r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("  <TD>-5</TD>\r\n")));
    for (const QList<ReportCell>& row : AwkwardRows()) table.AddRow(row);
    Utf8TextOut utf8;
    AppendReportTableHtml(utf8, table);
    EXPECT_EQ(utf8.TakeBytes(), ExportReportTableHtml(table).toUtf8());
}

// How a spreadsheet reads a TAB-separated file with '"' as the text mark: a
// line ends at LF or CR outside quotes, a cell at TAB outside quotes, and a
// doubled quote inside quotes is one quote.
QList<QStringList> SpreadsheetRows(const QString& text)
{
    QList<QStringList> rows{{QString()}};
    bool quoted = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text[at];
        if (quoted) {
            if (c != u'"')
                rows.last().last() += c;
            else if (at + 1 < text.size() && text[at + 1] == u'"')
                rows.last().last() += text[++at];
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\t') {
            rows.last().append(QString());
        } else if (c == u'\n' || c == u'\r') {
            rows.append({QString()});
        } else {
            rows.last().last() += c;
        }
    }
    return rows;
}

// A TAB or CR in a cell is quoted, so a row keeps its columns and directory
// text keeps its apostrophe in front; the apostrophe goes inside the quotes.
// Cells without either keep their bytes.
TEST(ReportTable, CsvQuotesTabsAndCarriageReturnsSoRowsKeepTheirColumns)
{
    struct Case {
        QString cell;
        QString written;  // with the line ends folded
        QString read;     // what a spreadsheet shows
    };
    const QList<Case> cases = {
        {QStringLiteral("x\t=cmd|' /C calc'!A0"), QStringLiteral("\"x\t=cmd|' /C calc'!A0\""),
         QStringLiteral("x\t=cmd|' /C calc'!A0")},
        {QStringLiteral("\t=cmd|' /C calc'!A0"), QStringLiteral("\"'\t=cmd|' /C calc'!A0\""),
         QStringLiteral("'\t=cmd|' /C calc'!A0")},
        {QStringLiteral("=1+1\t2"), QStringLiteral("\"'=1+1\t2\""), QStringLiteral("'=1+1\t2")},
        {QStringLiteral("a\rb"), QStringLiteral("\"a\rb\""), QStringLiteral("a\rb")},
        {QStringLiteral("\r=x"), QStringLiteral("\"'\r=x\""), QStringLiteral("'\r=x")},
        {QStringLiteral("cr\r"), QStringLiteral("\"cr\r\""), QStringLiteral("cr\r")},
        {QStringLiteral("two\r\nlines"), QStringLiteral("\"two\nlines\""), QStringLiteral("two\nlines")},
        {QStringLiteral("say \"hi\"\tthere"), QStringLiteral("\"say \"\"hi\"\"\tthere\""),
         QStringLiteral("say \"hi\"\tthere")},
        {QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("=plain"), QStringLiteral("'=plain"), QStringLiteral("'=plain")},
        {QString(), QString(), QString()},
    };
    ReportTable table({{QStringLiteral("Name"), 100, true},
                       {QStringLiteral("Mail"), 100, true},
                       {QStringLiteral("Days"), 100, false}});
    for (const Case& c : cases) table.AddRow({c.cell, QStringLiteral("m@x.test"), QStringLiteral("\t7")});

    ReportTextOut out;
    AppendReportTableText(out, table, u"\t", true);
    const QString csv = out.TakeText();
    QStringList lines;
    for (const Case& c : cases) lines.append(c.written + QStringLiteral("\tm@x.test\t\"\t7\""));
    EXPECT_EQ(csv, lines.join(u'\n'));

    const QList<QStringList> rows = SpreadsheetRows(csv);
    ASSERT_EQ(rows.size(), cases.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r], (QStringList{cases[r].read, QStringLiteral("m@x.test"), QStringLiteral("\t7")}))
            << "row " << r;
    }
    // Unfolded, the CR LF pair stays inside its quotes.
    EXPECT_EQ(CsvCellText(QStringLiteral("a\tb")), QStringLiteral("\"a\tb\""));
    EXPECT_TRUE(ExportReportTableText(table, QStringLiteral("\t")).contains(QStringLiteral("\"two\r\nlines\"")));
}

}  // namespace
}  // namespace ok
