#pragma once

// The console's check-box list in report view: a check box in the header of
// column 0 that checks or clears every row and follows the rows' own marks,
// a tooltip with the full text of every cell, and sorting by a header click
// that the owner can switch off for one column or for all (column 255).
// Accessibility tools see the header box as a check box beside the list
// that shows its state and checks or clears every row as a click does.

#include <QHeaderView>
#include <QPoint>
#include <QStringList>
#include <QTreeWidget>

class QCheckBox;

namespace ok::console {

// Sort keys of one sort, compared UTF-16 unit by unit.
class CSortableStringArray {
public:
    static int CompareAscending(const QString& a, const QString& b);
    static int CompareDescending(const QString& a, const QString& b) { return CompareAscending(b, a); }
};

// The header of the list, with the check box in section 0.
class CheckAllHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit CheckAllHeader(QWidget* parent = nullptr);
    bool m_bShowBox = false;
    int m_nImage = 0;  // 0 empty box, 1 ticked
    // The box in the header's coordinates: left 3, top 5, right 14, bottom 15 (excluded).
    static QRect BoxRect() { return QRect(QPoint(3, 5), QPoint(13, 14)); }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class CGenericListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CGenericListCtrl(QWidget* parent = nullptr);

    // Puts the check box into the header of column 0; again does nothing.
    void InitCheckAllHeader();
    bool HasCheckAllHeader() const { return m_bCheckAllHeader; }
    // SCREEN_POINT (global coordinates) lies on the header check box.
    bool IsPointOnHeaderCheckBox(const QPoint& screenPoint) const;
    // When SCREEN_POINT lies on the box: flips it and sets every row to match.
    void ToggleCheckAll(const QPoint& screenPoint);
    // The header box shows whether every row (at least one) is checked.
    void SyncCheckAllHeader();
    bool IsHeaderChecked() const;
    // The header box as accessibility tools see it (null before InitCheckAllHeader).
    QCheckBox* HeaderCheckBox() const { return m_headerBoxStandIn; }

    // A header click on this column does not sort; 255 stops all sorting.
    int m_nLockedColumn = -1;
    int SortedColumn() const { return m_nSortedColumn; }
    // A stable sort by the upper-cased texts of COLUMN; rows come back with
    // their texts only (check marks are not carried over).
    void SortByColumn(int column, bool ascending);

    // The tooltip of the cell at VIEWPORT_POINT: its full text, none while a
    // key went down since the mouse last moved or when the text has 2048
    // characters or more.
    QString ToolTipTextAt(const QPoint& viewportPoint) const;
    bool IsKeyDown() const { return m_bKeyDown; }

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FollowHeaderBox();
    void OnColumnClick(int column);
    void NoteMouse(const QPoint& globalPos);

    CheckAllHeader* m_header;
    bool m_bCheckAllHeader = false;
    int m_nSortedColumn = -1;
    bool m_bSortedAscending = false;
    bool m_bKeyDown = false;
    QPoint m_ptLastMouse;
    QCheckBox* m_headerBoxStandIn = nullptr;
};

}  // namespace ok::console
