#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>
#include <variant>

namespace ok {

// One cell of a report: a text, or a whole number shown in decimal.
using ReportCell = std::variant<QString, qint64>;

// A cell read in place, valid until its store changes: a text as its UTF-8
// bytes, a text that UTF-8 cannot carry exactly (one holding a lone
// surrogate) as UTF-16, or a number.
using StoredCell = std::variant<QUtf8StringView, QStringView, qint64>;

// The rows of a report table, kept compactly: a scheduler run holds one row
// per user of a domain until its next run. Every row's cells lie one after the
// other in one byte buffer (texts as UTF-8, numbers as their 8 bytes), and
// each cell has one 4-byte entry: its kind and where it ends within its row.
// A row costs its bytes, 4 bytes a cell and 12 bytes for where its bytes and
// its cells begin; nothing is allocated per row or per cell. Copies share
// everything until one of them changes.
class ReportRowStore {
public:
    // Throws std::length_error, leaving the store as it was, when the row's
    // bytes or the table's cells are past what an entry can address.
    void AddRow(const QList<ReportCell>& cells);
    // Lets go of every row and of the memory they took.
    void Clear();
    int RowCount() const { return static_cast<int>(m_rowBytes.size()); }
    // The cell at COLUMN of ROW; one the row does not hold reads as an empty
    // text.
    StoredCell Cell(int row, int column) const;

private:
    enum Kind : quint32 { kUtf8 = 0, kNumber = 1, kUtf16 = 2 };
    static constexpr int kKindShift = 30;
    static constexpr quint32 kOffsetMask = (quint32(1) << kKindShift) - 1;

    qsizetype CellEnd(int row) const
    {
        return row + 1 < RowCount() ? qsizetype(m_rowCells.at(row + 1)) : m_cellEnds.size();
    }
    Kind AppendText(const QString& text);
    void TruncateTo(qsizetype rows, qsizetype bytes, qsizetype cells, qsizetype aside);

    QByteArray m_bytes;         // the cells of every row, row after row
    QList<quint32> m_cellEnds;  // per cell: its kind, and its end within its row's bytes
    QList<qint64> m_rowBytes;   // per row: where its bytes begin
    QList<quint32> m_rowCells;  // per row: its first entry in m_cellEnds
    QList<QString> m_aside;     // the texts UTF-8 cannot carry; a cell holds its index
};

}  // namespace ok
