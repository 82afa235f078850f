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

}  // namespace
}  // namespace ok
