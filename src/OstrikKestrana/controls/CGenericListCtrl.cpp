#include "OstrikKestrana/controls/CGenericListCtrl.h"

#include "OstrikKestrana/controls/CellFocus.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace ok::console {
namespace {
constexpr int kAllColumnsLocked = 255;
// Texts of 2048 characters or more get no tooltip; 2047 is the longest shown.
constexpr qsizetype kMaxToolTipText = 2048;

// Stands for the painted header box before accessibility tools and the
// keyboard: Tab reaches it and Space toggles it. It paints only its focus
// frame (the header paints the box) and lets the mouse through.
class HeaderBoxStandIn final : public QCheckBox {
public:
    explicit HeaderBoxStandIn(QWidget* parent) : QCheckBox(parent)
    {
        setObjectName(QStringLiteral("headerCheckBox"));
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus()) return;
        QPainter painter(this);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
};

}  // namespace

// Compares UTF-16 units, not language rules or numbers: "10" comes before "9", and "AB" before
// "ABC" because the shorter text goes first when the common part is equal.
int CSortableStringArray::CompareAscending(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

CheckAllHeader::CheckAllHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CheckAllHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!m_bShowBox || logicalIndex != 0) return;
    QStyleOptionButton box;
    // BoxRect counts from the section's left edge, so the painted box follows column 0 when the
    // list scrolls sideways.
    box.rect = BoxRect().translated(rect.left(), 0);
    box.state = QStyle::State_Enabled | (m_nImage == 1 ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

CGenericListCtrl::CGenericListCtrl(QWidget* parent) : QTreeWidget(parent), m_header(new CheckAllHeader(this))
{
    setHeader(m_header);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    // Makes the viewport report moves without a button held, which NoteMouse needs to lift the
    // tooltip block after a key press.
    setMouseTracking(true);
    CellFocusOnlyWhileViewFocused(this);
    // Our own sorting: the view's would also make the header unclickable when off.
    setSortingEnabled(false);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(false);
    connect(m_header, &QHeaderView::sectionClicked, this, &CGenericListCtrl::OnColumnClick);
}

void CGenericListCtrl::InitCheckAllHeader()
{
    if (m_bCheckAllHeader) return;
    m_header->m_bShowBox = true;
    m_header->m_nImage = 0;
    // Room for the box before the column's title.
    if (QTreeWidgetItem* title = headerItem(); title != nullptr && !title->text(0).startsWith(QLatin1String("    "))) {
        title->setText(0, QStringLiteral("    ") + title->text(0));
    }
    m_bCheckAllHeader = true;
    m_header->viewport()->update();

    // A sibling, so that it is part of the window's accessibility tree (a
    // list's own tree holds only its cells).
    m_headerBoxStandIn = new HeaderBoxStandIn(parentWidget() != nullptr ? parentWidget() : this);
    m_headerBoxStandIn->setAccessibleName(headerItem() != nullptr ? headerItem()->text(0).trimmed() : QString());
    connect(m_headerBoxStandIn, &QCheckBox::toggled, this, [this] {
        // As a click on the header box: only with rows, only when enabled.
        if (topLevelItemCount() > 0 && isEnabled()) {
            const QRect box = CheckAllHeader::BoxRect().translated(m_header->sectionViewportPosition(0), 0);
            // The box's own centre is passed so that the hit test in ToggleCheckAll succeeds.
            ToggleCheckAll(m_header->mapToGlobal(box.center()));
        }
        FollowHeaderBox();
    });
    // The box moves with the header when the list scrolls sideways or column 0 moves.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CGenericListCtrl::FollowHeaderBox);
    connect(m_header, &QHeaderView::sectionResized, this, &CGenericListCtrl::FollowHeaderBox);
    // Tab goes from the list to its header box.
    if (m_headerBoxStandIn->parentWidget() != this) setTabOrder(this, m_headerBoxStandIn);
    FollowHeaderBox();
}

void CGenericListCtrl::FollowHeaderBox()
{
    if (m_headerBoxStandIn == nullptr) return;
    {
        // Without the blocker setChecked would emit toggled, and the handler would flip the whole
        // list again.
        const QSignalBlocker quiet(m_headerBoxStandIn);
        m_headerBoxStandIn->setChecked(m_header->m_nImage == 1);
    }
    m_headerBoxStandIn->setEnabled(isEnabled());
    QWidget* parent = m_headerBoxStandIn->parentWidget();
    if (parent == this) return;
    m_headerBoxStandIn->setVisible(!isHidden());
    const QRect box = CheckAllHeader::BoxRect().translated(m_header->sectionViewportPosition(0), 0);
    m_headerBoxStandIn->setGeometry(QRect(m_header->mapTo(parent, box.topLeft()), box.size()));
    m_headerBoxStandIn->raise();
}

bool CGenericListCtrl::event(QEvent* event)
{
    const bool handled = QTreeWidget::event(event);
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::EnabledChange: FollowHeaderBox(); break;
        default: break;
    }
    return handled;
}

bool CGenericListCtrl::IsPointOnHeaderCheckBox(const QPoint& screenPoint) const
{
    if (!m_bCheckAllHeader) return false;
    const QPoint local = m_header->mapFromGlobal(screenPoint);
    const int left = m_header->sectionViewportPosition(0);
    return CheckAllHeader::BoxRect().translated(left, 0).contains(local);
}

void CGenericListCtrl::ToggleCheckAll(const QPoint& screenPoint)
{
    if (!IsPointOnHeaderCheckBox(screenPoint)) return;
    m_header->m_nImage = m_header->m_nImage == 1 ? 0 : 1;
    const Qt::CheckState mark = m_header->m_nImage == 1 ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < topLevelItemCount(); ++i) topLevelItem(i)->setCheckState(0, mark);
    m_header->viewport()->update();
    FollowHeaderBox();
}

void CGenericListCtrl::SyncCheckAllHeader()
{
    // An empty list counts as not all checked. A row without a check box reads as unchecked, so
    // one such row keeps the header box clear.
    bool all = topLevelItemCount() > 0;
    for (int i = 0; all && i < topLevelItemCount(); ++i) {
        all = topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    if (all && m_header->m_nImage == 0) {
        m_header->m_nImage = 1;
    } else if (!all && m_header->m_nImage != 0) {
        m_header->m_nImage = 0;
    }
    m_header->viewport()->update();
    FollowHeaderBox();
}

bool CGenericListCtrl::IsHeaderChecked() const { return m_header->m_nImage == 1; }

// The first click on column 2 sorts it ascending, the second descending, the third ascending
// again; a click on another column starts ascending.
void CGenericListCtrl::OnColumnClick(int column)
{
    if (column == m_nLockedColumn || m_nLockedColumn == kAllColumnsLocked) {
        // No sort and no arrow: undo the flip the header made on its own.
        if (m_nSortedColumn >= 0) {
            m_header->setSortIndicator(m_nSortedColumn, m_bSortedAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        } else {
            m_header->setSortIndicatorShown(false);
        }
        return;
    }
    // The header flips its own indicator before it reports the click, so the
    // direction comes from what this list did last.
    const bool ascending = !(m_nSortedColumn == column && m_bSortedAscending);
    SortByColumn(column, ascending);
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_nSortedColumn = column;
    m_bSortedAscending = ascending;
}

// Sorts a list of row numbers, then builds the items anew. clear() deletes the old items, so
// pointers to them are invalid afterwards. Only the column texts and the presence of a check box
// carry over: marks return unchecked, and selection and other item data are gone.
void CGenericListCtrl::SortByColumn(int column, bool ascending)
{
    const int columns = columnCount();
    QList<QStringList> rows;
    QList<bool> checkable;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        checkable << topLevelItem(i)->data(0, Qt::CheckStateRole).isValid();
        QStringList texts;
        for (int c = 0; c < columns; ++c) texts << topLevelItem(i)->text(c);
        rows << texts;
    }
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Upper-casing ignores case, and the stable sort keeps equal keys in their present order: keys
    // b, a, B sorted ascending give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString ka = rows[a].value(column).toUpper();
        const QString kb = rows[b].value(column).toUpper();
        return ascending ? CSortableStringArray::CompareAscending(ka, kb) < 0
                         : CSortableStringArray::CompareDescending(ka, kb) < 0;
    });
    clear();
    for (const int i : order) {
        auto* item = new QTreeWidgetItem(rows[i]);
        // Set only for rows that had a box, as setting any state gives an item one.
        if (checkable[i]) item->setCheckState(0, Qt::Unchecked);
        addTopLevelItem(item);
    }
}

QString CGenericListCtrl::ToolTipTextAt(const QPoint& viewportPoint) const
{
    if (m_bKeyDown) return {};
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid()) return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    return text.size() < kMaxToolTipText ? text : QString();
}

void CGenericListCtrl::NoteMouse(const QPoint& globalPos)
{
    // An event at an unchanged position does not count as a move, so the tooltip block set by
    // keyPressEvent stays.
    if (globalPos != m_ptLastMouse) {
        m_ptLastMouse = globalPos;
        m_bKeyDown = false;
    }
}

bool CGenericListCtrl::viewportEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: NoteMouse(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()); break;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString text = ToolTipTextAt(help->pos());
            if (text.isEmpty()) {
                QToolTip::hideText();
            } else {
                QToolTip::showText(help->globalPos(), text, viewport());
            }
            // Reported as handled, so the view does not go on to show its own tooltip.
            return true;
        }
        default: break;
    }
    return QTreeWidget::viewportEvent(event);
}

void CGenericListCtrl::keyPressEvent(QKeyEvent* event)
{
    m_bKeyDown = true;
    QTreeWidget::keyPressEvent(event);
}

void CGenericListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    QTreeWidget::keyReleaseEvent(event);
    // The view changes the current row's mark when Space goes down, so by the release the rows are
    // up to date.
    if (event->key() == Qt::Key_Space) SyncCheckAllHeader();
}

void CGenericListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    // The base class toggles a clicked check box on release, so the rows are read after it; a
    // release on empty space changes no mark and is skipped.
    if (m_bCheckAllHeader && itemAt(event->position().toPoint()) != nullptr) SyncCheckAllHeader();
}

}  // namespace ok::console
