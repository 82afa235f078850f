#include "common/reportdocs/ReportTable.h"

#include <utility>

namespace ok {

QString ReportCellText(const ReportCell& cell)
{
    if (const auto* number = std::get_if<qint64>(&cell))
        return QString::number(*number);
    return std::get<QString>(cell);
}

ReportTable::ReportTable(QList<ReportColumn> columns) : m_columns(std::move(columns)) {}

void ReportTable::SetColumns(QList<ReportColumn> columns)
{
    m_columns = std::move(columns);
}

void ReportTable::AddColumn(const QString& title, int width)
{
    m_columns.append(ReportColumn{title, width});
}

void ReportTable::RemoveAllColumns()
{
    m_columns.clear();
}

QStringList ReportTable::ColumnTitles() const
{
    QStringList titles;
    titles.reserve(m_columns.size());
    for (const ReportColumn& column : m_columns)
        titles.append(column.title);
    return titles;
}

void ReportTable::AddRow(QList<ReportCell> cells)
{
    m_rows.append(std::move(cells));
}

ReportCell ReportTable::Cell(int row, int column) const
{
    const QList<ReportCell>& cells = m_rows.at(row);
    if (column < 0 || column >= cells.size())
        return QString();
    return cells.at(column);
}

QString ReportTable::CellText(int row, int column) const
{
    const QList<ReportCell>& cells = m_rows.at(row);
    if (column < 0 || column >= cells.size())
        return QString();
    return ReportCellText(cells.at(column));
}

QStringList ReportTable::RowTexts(int row) const
{
    QStringList texts;
    texts.reserve(ColumnCount());
    for (int c = 0; c < ColumnCount(); ++c)
        texts.append(CellText(row, c));
    return texts;
}

QString CsvCellText(const QString& text)
{
    QString cell = text;
    cell.replace(QLatin1Char('"'), QLatin1String("\"\""));
    if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"'))
        || cell.contains(QLatin1Char('\n')))
        return QLatin1Char('"') + cell + QLatin1Char('"');
    return cell;
}

QString ExportReportTableText(const ReportTable& table, const QString& separator)
{
    QString out;
    bool first = true;
    for (int r = 0; r < table.RowCount(); ++r) {
        QString line;
        for (int c = 0; c < table.ColumnCount(); ++c) {
            if (c > 0)
                line += separator;
            line += CsvCellText(table.CellText(r, c));
        }
        if (line.isEmpty())
            continue;
        if (!first)
            out += QLatin1String("\r\n");
        out += line;
        first = false;
    }
    return out;
}

QString EscapeAngleBrackets(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

QString ExportReportTableHtml(const ReportTable& table)
{
    QString out = QStringLiteral("<TABLE BORDER=1>\r\n <TR>\r\n");
    for (int c = 0; c < table.ColumnCount(); ++c)
        out += QLatin1String("  <TH>") + table.Column(c).title + QLatin1String("</TH>\r\n");
    out += QLatin1String("</TR>\r\n");
    for (int r = 0; r < table.RowCount(); ++r) {
        out += QLatin1String(" <TR>\r\n");
        for (int c = 0; c < table.ColumnCount(); ++c) {
            const QString text = table.CellText(r, c);
            out += QLatin1String("  <TD>") + (text.isEmpty() ? QStringLiteral("&nbsp;") : EscapeAngleBrackets(text))
                   + QLatin1String("</TD>\r\n");
        }
        out += QLatin1String(" </TR>\r\n");
    }
    out += QLatin1String("</TABLE>\r\n");
    return out;
}

}  // namespace ok
