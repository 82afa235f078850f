#include "common/reportdocs/ReportTable.h"

#include "common/reportdocs/ReportTextOut.h"
#include "common/reportdocs/Utf8TextOut.h"

#include <utility>

namespace ok {

QString ReportCellText(const ReportCell& cell)
{
    if (const auto* number = std::get_if<qint64>(&cell)) return QString::number(*number);
    return std::get<QString>(cell);
}

ReportTable::ReportTable(QList<ReportColumn> columns) : m_columns(std::move(columns)) {}

void ReportTable::SetColumns(QList<ReportColumn> columns) { m_columns = std::move(columns); }

void ReportTable::AddColumn(const QString& title, int width) { m_columns.append(ReportColumn{title, width}); }

void ReportTable::RemoveAllColumns() { m_columns.clear(); }

QStringList ReportTable::ColumnTitles() const
{
    QStringList titles;
    titles.reserve(m_columns.size());
    for (const ReportColumn& column : m_columns) titles.append(column.title);
    return titles;
}

void ReportTable::AddRow(QList<ReportCell> cells) { m_rows.append(std::move(cells)); }

ReportCell ReportTable::Cell(int row, int column) const
{
    const QList<ReportCell>& cells = m_rows.at(row);
    if (column < 0 || column >= cells.size()) return QString();
    return cells.at(column);
}

QString ReportTable::CellText(int row, int column) const
{
    const QList<ReportCell>& cells = m_rows.at(row);
    if (column < 0 || column >= cells.size()) return QString();
    return ReportCellText(cells.at(column));
}

QStringList ReportTable::RowTexts(int row) const
{
    QStringList texts;
    texts.reserve(ColumnCount());
    for (int c = 0; c < ColumnCount(); ++c) texts.append(CellText(row, c));
    return texts;
}

namespace {

const QString kNoText;

// The cell at COLUMN of CELLS; a missing one reads as an empty text.
const ReportCell* CellOf(const QList<ReportCell>& cells, int column)
{
    return column < cells.size() ? &cells.at(column) : nullptr;
}

const QString& TextOf(const ReportCell* cell)
{
    if (cell == nullptr) return kNoText;
    const QString* text = std::get_if<QString>(cell);
    return text ? *text : kNoText;
}

// Appends the CSV form of TEXT; true when TEXT holds a carriage return.
bool AppendCsvCell(ReportTextOut& out, QStringView text)
{
    bool quote = false;
    bool hasQuoteMark = false;
    bool hasCarriageReturn = false;
    for (const QChar c : text) {
        if (c.unicode() > u';') continue;  // past every character that matters
        switch (c.unicode()) {
            case u'"':
                hasQuoteMark = true;
                quote = true;
                break;
            case u';':
            case u',':
            case u'\n': quote = true; break;
            case u'\r': hasCarriageReturn = true; break;
            default: break;
        }
    }
    if (!quote) {
        out << text;
        return hasCarriageReturn;
    }
    out << QLatin1Char('"');
    if (hasQuoteMark) {
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(u'"'); at >= 0; at = text.indexOf(u'"', from)) {
            out << text.mid(from, at - from) << QLatin1String("\"\"");
            from = at + 1;
        }
        out << text.mid(from);
    } else {
        out << text;
    }
    out << QLatin1Char('"');
    return hasCarriageReturn;
}

bool StartsLikeAFormula(QStringView text)
{
    if (text.isEmpty()) return false;
    switch (text.front().unicode()) {
        case u'=':
        case u'+':
        case u'-':
        case u'@':
        case u'\t':
        case u'\r': return true;
        default: return false;
    }
}

// The CSV form of one cell; numbers never need quotes. Directory text that a
// spreadsheet would run as a formula is written as text.
bool AppendCsvCell(ReportTextOut& out, const ReportCell* cell, bool directoryText)
{
    if (cell != nullptr) {
        if (const auto* number = std::get_if<qint64>(cell)) {
            out.AppendNumber(*number);
            return false;
        }
    }
    const QString& text = TextOf(cell);
    if (directoryText && StartsLikeAFormula(text)) return AppendCsvCell(out, QString(QLatin1Char('\'') + text));
    return AppendCsvCell(out, text);
}

}  // namespace

QString CsvCellText(const QString& text)
{
    ReportTextOut out;
    AppendCsvCell(out, text);
    return out.TakeText();
}

void AppendReportTableText(ReportTextOut& out, const ReportTable& table, QStringView separator, bool foldLineEnds)
{
    // Folding "\r\n" row by row is the same as folding the whole text: a row
    // line never begins with "\n" (a cell holding one is quoted).
    const bool separatorHasCarriageReturn = separator.contains(u'\r');
    bool first = true;
    for (int r = 0; r < table.RowCount(); ++r) {
        const QList<ReportCell>& cells = table.RowCells(r);
        const qsizetype rowStart = out.Position();
        if (!first) out << (foldLineEnds ? QLatin1String("\n") : QLatin1String("\r\n"));
        const qsizetype lineStart = out.Position();
        bool hasCarriageReturn = separatorHasCarriageReturn;
        for (int c = 0; c < table.ColumnCount(); ++c) {
            if (c > 0) out << separator;
            hasCarriageReturn |= AppendCsvCell(out, CellOf(cells, c), table.Column(c).directoryText);
        }
        if (out.Position() == lineStart) {
            out.TruncateTo(rowStart);  // an empty row is left out, with its line end
            continue;
        }
        if (foldLineEnds && hasCarriageReturn) out.FoldCrLfFrom(lineStart);
        first = false;
        out.Flush();
    }
}

QString ExportReportTableText(const ReportTable& table, const QString& separator)
{
    ReportTextOut out;
    AppendReportTableText(out, table, separator);
    return out.TakeText();
}

QString EscapeAngleBrackets(const QString& text)
{
    ReportTextOut out;
    AppendEscapedAngleBrackets(out, text);
    return out.TakeText();
}

namespace {

template <typename Out>
void AppendEscaped(Out& out, QStringView text)
{
    qsizetype from = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t u = text[at].unicode();
        if (u != u'<' && u != u'>') continue;
        out << text.mid(from, at - from) << (u == u'<' ? QLatin1String("&lt;") : QLatin1String("&gt;"));
        from = at + 1;
    }
    out << text.mid(from);
}

template <typename Out>
void AppendHtml(Out& out, const ReportTable& table)
{
    out << QLatin1String("<TABLE BORDER=1>\r\n <TR>\r\n");
    for (int c = 0; c < table.ColumnCount(); ++c)
        out << QLatin1String("  <TH>") << table.Column(c).title << QLatin1String("</TH>\r\n");
    out << QLatin1String("</TR>\r\n");
    for (int r = 0; r < table.RowCount(); ++r) {
        const QList<ReportCell>& cells = table.RowCells(r);
        out << QLatin1String(" <TR>\r\n");
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const ReportCell* cell = CellOf(cells, c);
            out << QLatin1String("  <TD>");
            if (const qint64* number = cell ? std::get_if<qint64>(cell) : nullptr)
                out.AppendNumber(*number);
            else if (const QString& text = TextOf(cell); text.isEmpty())
                out << QLatin1String("&nbsp;");
            else
                AppendEscaped(out, text);
            out << QLatin1String("</TD>\r\n");
        }
        out << QLatin1String(" </TR>\r\n");
        out.Flush();
    }
    out << QLatin1String("</TABLE>\r\n");
}

}  // namespace

void AppendEscapedAngleBrackets(ReportTextOut& out, QStringView text) { AppendEscaped(out, text); }
void AppendEscapedAngleBrackets(Utf8TextOut& out, QStringView text) { AppendEscaped(out, text); }

void AppendReportTableHtml(ReportTextOut& out, const ReportTable& table) { AppendHtml(out, table); }
void AppendReportTableHtml(Utf8TextOut& out, const ReportTable& table) { AppendHtml(out, table); }

QString ExportReportTableHtml(const ReportTable& table)
{
    ReportTextOut out;
    AppendReportTableHtml(out, table);
    return out.TakeText();
}

}  // namespace ok
