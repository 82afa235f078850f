#pragma once

// Shows a page's ReportTable in a QTableView: read-only, headers from the
// table's columns.

#include "common/reportdocs/ReportTable.h"

#include <QAbstractTableModel>

namespace ok::console {

class ReportTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    const ReportTable& Table() const { return m_table; }
    void SetColumns(const QList<ReportColumn>& columns);
    void RemoveAllRows();
    // Appends ROWS in one insertion: the view takes in a block of rows at the
    // cost of one.
    void AddRows(const QList<QList<ReportCell>>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ReportTable m_table;
};

}  // namespace ok::console
