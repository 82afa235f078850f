#pragma once

#include "common/reportdocs/ReportRowStore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ok {

class ReportTextOut;
class Utf8TextOut;

// The text a cell shows: the text itself, or the number in plain decimal.
QString ReportCellText(const ReportCell& cell);

struct ReportColumn {
    QString title;
    int width = 100;  // pixels, as the console shows it
    // The cells hold text read from the directory (a name, a distinguished
    // name, a mail address), which anyone who can edit an account chooses.
    bool directoryText = false;
};

// A report's rows in memory, QtCore only: the scheduler fills it off-screen and
// exports it; the console shows it. Rows may hold fewer cells than there are
// columns; the missing cells read as empty. A cell reads back as it was
// added. Copies are cheap: they share the rows until one of them changes.
class ReportTable {
public:
    ReportTable() = default;
    explicit ReportTable(QList<ReportColumn> columns);

    void SetColumns(QList<ReportColumn> columns);
    void AddColumn(const QString& title, int width = 100);
    void RemoveAllColumns();
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    const ReportColumn& Column(int index) const { return m_columns.at(index); }
    QStringList ColumnTitles() const;

    void AddRow(const QList<ReportCell>& cells) { m_rows.AddRow(cells); }
    void RemoveAllRows() { m_rows.Clear(); }
    int RowCount() const { return m_rows.RowCount(); }
    // The cell at ROW and COLUMN; an empty text where the row holds none.
    ReportCell Cell(int row, int column) const;
    QString CellText(int row, int column) const;
    // The display texts of ROW, one per column.
    QStringList RowTexts(int row) const;
    // The rows as they are kept, for reading cells without copying them.
    const ReportRowStore& Rows() const { return m_rows; }

private:
    QList<ReportColumn> m_columns;
    ReportRowStore m_rows;
};

// The table's rows as delimited text: the cells of a row joined by SEPARATOR,
// each written by the CSV cell rule (quotes doubled; a cell holding ';', ',',
// '"', a line feed, a TAB or a CR put between quotes), rows joined by "\r\n", nothing after
// the last row; a row whose text would be empty is left out. A cell of a
// directory-text column that a spreadsheet would take for a formula gets a
// leading apostrophe first: one that begins with "=", "+", "-", "@", a TAB or
// a CR. Number cells and the other columns are written as they are.
QString ExportReportTableText(const ReportTable& table, const QString& separator);
// The same appended to OUT; with FOLD_LINE_ENDS every "\r\n" of it becomes
// "\n" (the cells of a row never begin with "\n", so this is the same as
// replacing them in the whole text afterwards).
void AppendReportTableText(ReportTextOut& out, const ReportTable& table, QStringView separator,
                           bool foldLineEnds = false);
QString CsvCellText(const QString& text);

// The whole table as an HTML table, every line ended by "\r\n": a header row
// of the column titles, one row per table row; an empty cell is "&nbsp;", '<'
// and '>' in a cell become "&lt;" and "&gt;".
QString ExportReportTableHtml(const ReportTable& table);
void AppendReportTableHtml(ReportTextOut& out, const ReportTable& table);
void AppendReportTableHtml(Utf8TextOut& out, const ReportTable& table);
// '<' and '>' escaped, nothing else.
QString EscapeAngleBrackets(const QString& text);
void AppendEscapedAngleBrackets(ReportTextOut& out, QStringView text);
void AppendEscapedAngleBrackets(Utf8TextOut& out, QStringView text);

}  // namespace ok
