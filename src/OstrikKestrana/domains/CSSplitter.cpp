/*
 * Places two panes on either side of a bar the user can drag. Every layout goes through LayoutAt
 * with a position 2 pixels to the right of the left pane's edge, so a width becomes a position by
 * adding 2. During a drag only a coloured band moves; the panes change when the button is
 * released, and Esc just removes the band. CreateVertical has to be called first, as resizing and
 * dragging do nothing before it.
 */
#include "OstrikKestrana/domains/CSSplitter.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ok::console {

CSSplitter::CSSplitter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splitter"));
    // A container: Tab and a click elsewhere on it focus nothing. A drag gives
    // the bar the focus (for its Esc), and a completed drag leaves it there, so
    // the bar has a name.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Splitter"));
    // Delivers mouse moves without a pressed button too, which the cursor change over the bar
    // depends on.
    setMouseTracking(true);
    m_tracker = new QWidget(this);
    m_tracker->setObjectName(QStringLiteral("splitterTracker"));
    m_tracker->setAutoFillBackground(true);
    QPalette palette = m_tracker->palette();
    palette.setColor(QPalette::Window, QColor(172, 192, 205));
    m_tracker->setPalette(palette);
    m_tracker->hide();
}

CSSplitter::~CSSplitter()
{
    // An empty rectangle, as when no panes were ever set, writes nothing and leaves the stored
    // width alone.
    if (!m_rcLeftPane.isEmpty()) {
        WriteRegistryString(RegistryRoot::CurrentUser, SplitterProfileKey(), SplitterProfileValue(),
                            QString::number(m_rcLeftPane.width()));
    }
}

bool CSSplitter::CreateVertical(QWidget* left, QWidget* right)
{
    left->setParent(this);
    right->setParent(this);
    // setParent() hides a widget that gets a new parent, so both panes must be shown again.
    left->show();
    right->show();
    m_pLeftPane = left;
    m_pRightPane = right;
    m_bVertical = true;
    LayoutAt(m_nInitialLeftWidth + 2);
    m_nLeftPaneWidth = m_rcLeftPane.width();
    return true;
}

// For position 202 in a width of 800 the left pane is 200 wide, the right one starts at 205 and is
// 595 wide, and the bar rectangle covers 197 to 206, wider than the 5-pixel gap and so easier to
// hit. The left pane is set first because the right one starts from its width.
void CSSplitter::LayoutAt(int p)
{
    const int h = height();
    m_rcBar = QRect(QPoint(p - 5, 0), QPoint(p + 5 - 1, h - 1));
    if (m_pLeftPane) {
        m_rcLeftPane = QRect(0, 0, std::max(0, p - 2), h);
        m_pLeftPane->setGeometry(m_rcLeftPane);
    }
    if (m_pRightPane) {
        const int left = m_rcLeftPane.width() + m_nBarWidth;
        m_rcRightPane = QRect(left, 0, std::max(0, width() - left), h);
        m_pRightPane->setGeometry(m_rcRightPane);
    }
}

void CSSplitter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_bVertical) return;
    // Starts from the remembered width and does not store the clamped result, so a pane squeezed
    // by a small window gets its width back when the window grows.
    const int p = m_nLeftPaneWidth + 2;
    LayoutAt(ClampSplitPosition(p, width(), m_limits));
}

QRect CSSplitter::TrackerRect() const { return m_bDragging ? m_tracker->geometry() : QRect(); }

void CSSplitter::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_bVertical && event->button() == Qt::LeftButton && m_rcBar.contains(point)) {
        m_bDragging = true;
        m_nDragLast = point.x();
        // With the bar rectangle starting at 197 the band starts at 202, the layout position.
        m_nTrackerX = m_rcBar.left() + m_nBarWidth;
        m_tracker->setGeometry(m_nTrackerX, 0, m_nBarWidth, height());
        m_tracker->show();
        m_tracker->raise();
        // Must be read before setFocus, or Esc would give the focus back to the bar itself.
        m_prevFocus = QApplication::focusWidget();
        setFocus(Qt::MouseFocusReason);
        setCursor(Qt::SizeHorCursor);
    }
    QWidget::mousePressEvent(event);
}

void CSSplitter::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_bVertical && m_rcBar.contains(point)) {
        setCursor(Qt::SizeHorCursor);
    } else if (!m_bDragging) {
        unsetCursor();
    }
    if (!SplitterTracks(point.x(), m_limits)) return;
    if (m_bDragging) {
        const int x = ClampSplitPosition(point.x(), width(), m_limits);
        // Moves by the distance since the last point, so the band keeps its offset from the mouse:
        // pressed at 203 and moved to 230 within the limits, it goes from 202 to 229.
        m_nTrackerX += x - m_nDragLast;
        m_tracker->move(m_nTrackerX, 0);
        m_nDragLast = x;
    }
    QWidget::mouseMoveEvent(event);
}

void CSSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bVertical && m_bDragging && event->button() == Qt::LeftButton) {
        // Worked out from the release point, not from the band.
        const int x = SplitterReleasePosition(event->position().toPoint().x(), width(), m_limits);
        m_tracker->hide();
        m_bDragging = false;
        LayoutAt(x);
        // Remembered as the width that later resizes start from.
        m_nLeftPaneWidth = m_rcLeftPane.width();
        unsetCursor();
        // The focus stays on the bar; only Esc gives it back.
        m_prevFocus = nullptr;
    }
    if (m_pRightPane) m_pRightPane->update();
    QWidget::mouseReleaseEvent(event);
}

// The panes were not touched during the drag, so hiding the band is enough to undo it.
void CSSplitter::EndDrag()
{
    m_tracker->hide();
    m_bDragging = false;
    unsetCursor();
    ReturnFocus();
}

// m_prevFocus becomes null by itself if its widget is deleted during the drag; the bar then simply
// gives up the focus.
void CSSplitter::ReturnFocus()
{
    // A drag ended by Esc: the focus goes back to where it was (the bar
    // itself after an earlier drag), or nowhere when nothing had it.
    if (m_prevFocus) {
        m_prevFocus->setFocus(Qt::OtherFocusReason);
    } else if (hasFocus()) {
        clearFocus();
    }
    m_prevFocus = nullptr;
}

void CSSplitter::keyPressEvent(QKeyEvent* event)
{
    // Esc is taken only during a drag; otherwise it gets the default handling like other keys.
    if (event->key() == Qt::Key_Escape && m_bDragging) {
        EndDrag();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ok::console
