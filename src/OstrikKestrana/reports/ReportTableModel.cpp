/*
 * Serves a ReportTable to Qt views as a flat, selectable table without editing. SetColumns starts
 * a new table, which drops the rows of the old one; AddRows and RemoveAllRows then change it in
 * place. Each change sits between the matching begin and end calls, because attached views update
 * their own state from those signals.
 */
#include "OstrikKestrana/reports/ReportTableModel.h"

namespace ok::console {

void ReportTableModel::SetColumns(const QList<ReportColumn>& columns)
{
    beginResetModel();
    m_table = ReportTable(columns);
    endResetModel();
}

void ReportTableModel::RemoveAllRows()
{
    // An empty table would give the range 0 to -1, which is no valid removal.
    if (m_table.RowCount() == 0) return;
    beginRemoveRows(QModelIndex(), 0, m_table.RowCount() - 1);
    m_table.RemoveAllRows();
    endRemoveRows();
}

void ReportTableModel::AddRows(const QList<QList<ReportCell>>& rows)
{
    if (rows.isEmpty()) return;
    const int first = m_table.RowCount();
    // The last index is inclusive: with 10 rows present and 3 to add, the range is 10 to 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (const QList<ReportCell>& cells : rows) m_table.AddRow(cells);
    endInsertRows();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.RowCount(); }

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.ColumnCount();
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const ReportCell cell = m_table.Cell(index.row(), index.column());
    if (const auto* number = std::get_if<qint64>(&cell)) return *number;
    return std::get<QString>(cell);
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_table.ColumnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return m_table.Column(section).title;
}

Qt::ItemFlags ReportTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace ok::console
