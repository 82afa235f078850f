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

namespace {

// Calls the one of FS that takes the alternative a variant holds.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

QString TextOf(QUtf8StringView text)
{
    if (text.isEmpty()) return QString();
    QString decoded(text.size(), Qt::Uninitialized);
    decoded.truncate(DecodeUtf8(text, decoded.data()) - decoded.constData());
    return decoded;
}
QString TextOf(QStringView text) { return text.toString(); }

}  // namespace

ReportCell ReportTable::Cell(int row, int column) const
{
    return std::visit(Overloaded{[](qint64 number) -> ReportCell { return number; },
                                 [](auto text) -> ReportCell { return TextOf(text); }},
                      m_rows.Cell(row, column));
}

QString ReportTable::CellText(int row, int column) const { return ReportCellText(Cell(row, column)); }

QStringList ReportTable::RowTexts(int row) const
{
    QStringList texts;
    texts.reserve(ColumnCount());
    for (int c = 0; c < ColumnCount(); ++c) texts.append(CellText(row, c));
    return texts;
}

namespace {

// The code unit at AT of a text read in place, UTF-16 or UTF-8: the
// characters the exports look for are ASCII, which UTF-8 keeps as single
// bytes that never occur inside another character.
char16_t UnitAt(QStringView text, qsizetype at) { return text[at].unicode(); }
char16_t UnitAt(QUtf8StringView text, qsizetype at) { return static_cast<unsigned char>(text[at]); }

template <typename Text>
qsizetype IndexOf(Text text, char16_t unit, qsizetype from)
{
    for (qsizetype at = from; at < text.size(); ++at)
        if (UnitAt(text, at) == unit) return at;
    return -1;
}

// Appends the CSV form of TEXT; true when TEXT holds a carriage return.
template <typename Text>
bool AppendCsvCell(ReportTextOut& out, Text text)
{
    bool quote = false;
    bool hasQuoteMark = false;
    bool hasCarriageReturn = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = UnitAt(text, at);
        if (unit > u';') continue;  // past every character that matters
        switch (unit) {
            case u'"':
                hasQuoteMark = true;
                quote = true;
                break;
            case u';':
            case u',':
            case u'\n':
            // The files are TAB-separated: a bare TAB would start a new column,
            // and a bare CR a new line for a reader that ends lines at it.
            case u'\t': quote = true; break;
            case u'\r':
                hasCarriageReturn = true;
                quote = true;
                break;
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
        for (qsizetype at = IndexOf(text, u'"', 0); at >= 0; at = IndexOf(text, u'"', from)) {
            out << text.sliced(from, at - from) << QLatin1String("\"\"");
            from = at + 1;
        }
        out << text.sliced(from);
    } else {
        out << text;
    }
    out << QLatin1Char('"');
    return hasCarriageReturn;
}

template <typename Text>
bool StartsLikeAFormula(Text text)
{
    if (text.isEmpty()) return false;
    switch (UnitAt(text, 0)) {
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
// spreadsheet would run as a formula is written as text: the apostrophe is put
// in front first, so that it stands inside the quotes a TAB or CR then calls
// for, where a spreadsheet still reads it as the cell's first character.
bool AppendCsvCell(ReportTextOut& out, const StoredCell& cell, bool directoryText)
{
    return std::visit(Overloaded{[&](qint64 number) {
                                     out.AppendNumber(number);
                                     return false;
                                 },
                                 [&](auto text) {
                                     if (directoryText && StartsLikeAFormula(text)) {
                                         const QString written = QLatin1Char('\'') + TextOf(text);
                                         return AppendCsvCell(out, QStringView(written));
                                     }
                                     return AppendCsvCell(out, text);
                                 }},
                      cell);
}

}  // namespace

QString CsvCellText(const QString& text)
{
    ReportTextOut out;
    AppendCsvCell(out, QStringView(text));
    return out.TakeText();
}

void AppendReportTableText(ReportTextOut& out, const ReportTable& table, QStringView separator, bool foldLineEnds)
{
    // Folding "\r\n" row by row is the same as folding the whole text: a row
    // line never begins with "\n" (a cell holding one is quoted).
    const ReportRowStore& rows = table.Rows();
    const bool separatorHasCarriageReturn = separator.contains(u'\r');
    bool first = true;
    for (int r = 0; r < rows.RowCount(); ++r) {
        const qsizetype rowStart = out.Position();
        if (!first) out << (foldLineEnds ? QLatin1String("\n") : QLatin1String("\r\n"));
        const qsizetype lineStart = out.Position();
        bool hasCarriageReturn = separatorHasCarriageReturn;
        for (int c = 0; c < table.ColumnCount(); ++c) {
            if (c > 0) out << separator;
            hasCarriageReturn |= AppendCsvCell(out, rows.Cell(r, c), table.Column(c).directoryText);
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

template <typename Out, typename Text>
void AppendEscaped(Out& out, Text text)
{
    qsizetype from = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t u = UnitAt(text, at);
        if (u != u'<' && u != u'>') continue;
        out << text.sliced(from, at - from) << (u == u'<' ? QLatin1String("&lt;") : QLatin1String("&gt;"));
        from = at + 1;
    }
    out << text.sliced(from);
}

template <typename Out>
void AppendHtml(Out& out, const ReportTable& table)
{
    out << QLatin1String("<TABLE BORDER=1>\r\n <TR>\r\n");
    for (int c = 0; c < table.ColumnCount(); ++c)
        out << QLatin1String("  <TH>") << table.Column(c).title << QLatin1String("</TH>\r\n");
    out << QLatin1String("</TR>\r\n");
    const ReportRowStore& rows = table.Rows();
    for (int r = 0; r < rows.RowCount(); ++r) {
        out << QLatin1String(" <TR>\r\n");
        for (int c = 0; c < table.ColumnCount(); ++c) {
            out << QLatin1String("  <TD>");
            std::visit(Overloaded{[&](qint64 number) { out.AppendNumber(number); },
                                  [&](auto text) {
                                      if (text.isEmpty())
                                          out << QLatin1String("&nbsp;");
                                      else
                                          AppendEscaped(out, text);
                                  }},
                       rows.Cell(r, c));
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
