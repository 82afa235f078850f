/*
 * Turns the navigation table into one flat list of rows, gives each row a rectangle, and maps
 * mouse and key input on these rows to queued commands. Two kinds of index are in use and must not
 * be mixed: m_hot and m_pressed count rows, while m_current counts entries, and m_entries leads
 * from an entry to its row. The mouse path runs from RowAt through SetHot to PostCommand, and the
 * key path from SetCurrentEntry or PressEntry to the same PostCommand. The rectangles depend on
 * the pane's width, so Layout runs again on every resize, and painting and hit tests both read
 * them.
 */
#include "OstrikKestrana/domains/CGenricTaskPane.h"

#include "OstrikKestrana/domains/DomainIcons.h"
#include "OstrikKestrana/domains/NavigationTable.h"
#include "OstrikKestrana/domains/TaskPaneAccessible.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace ok::console {
namespace {

constexpr int kGroupMargin = 6;
constexpr int kGroupGap = 8;
const QColor kEntryColour(17, 85, 204);

}  // namespace

CGenricTaskPane::CGenricTaskPane(QWidget* parent) : QWidget(parent)
{
    InstallTaskPaneAccessible();
    setObjectName(QStringLiteral("taskPane"));
    setAccessibleName(NavigationPaneCaption());
    // Without tracking, move events arrive only while a button is held, and no entry would turn
    // hot under a hovering mouse.
    setMouseTracking(true);
    // Tab reaches the pane, a click does not focus it.
    setFocusPolicy(Qt::TabFocus);
    for (const NavigationGroup& group : NavigationGroups()) {
        m_groups.push_back({group.caption, {}, {}});
        for (const NavigationGroup::Entry& entry : group.entries) {
            // Command 0 marks a row that cannot be chosen. The push comes before the row is added,
            // so m_rows.size() is the index the new row is about to get.
            if (entry.command != 0) m_entries.push_back(static_cast<int>(m_rows.size()));
            m_rows.push_back({entry.text, entry.command, entry.picture ? static_cast<int>(*entry.picture) : -1, {}});
        }
    }
    // Needs m_rows and m_groups filled, because it writes into both by index.
    Layout();
}

QFont CGenricTaskPane::EntryFont(bool underline)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(14);
    font.setUnderline(underline);
    return font;
}

int CGenricTaskPane::HotWidth(const QString& text)
{
    // An empty text skips the font measurement and gets the fixed part alone.
    if (text.isEmpty()) return 36;
    const QFontMetrics metrics(EntryFont());
    // With a text 100 pixels wide and an average character of 8, the result is 144. The text is
    // drawn from x = 32 (12 + 16 + 4) to 132, so the hot zone runs 12 pixels past its end.
    return metrics.horizontalAdvance(text) + metrics.averageCharWidth() + 36;
}

// Walks the table in the order the constructor did, with ROW running on across the groups, so the
// table must yield the same groups and entries on each call. The first group's caption starts at y
// = 30 (22 + 8) and its first row at 54, and each further row lies 17 lower.
void CGenricTaskPane::Layout()
{
    int y = kCaptionHeight + kGroupGap;
    std::size_t row = 0;
    const auto& groups = NavigationGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        GroupBox& box = m_groups[g];
        box.captionRect = QRect(kGroupMargin, y, width() - 2 * kGroupMargin, kGroupCaptionHeight);
        y += kGroupCaptionHeight;
        const int areaTop = y;
        for (std::size_t e = 0; e < groups[g].entries.size(); ++e, ++row) {
            // Clamped at 0, so a pane narrower than its margins gives empty rows that no point can
            // hit.
            m_rows[row].rect = QRect(kEntryLeft, y, std::max(0, width() - kEntryLeft - kGroupMargin - 2), kRowHeight);
            y += kRowHeight;
        }
        box.area = QRect(kGroupMargin, areaTop, width() - 2 * kGroupMargin, y - areaTop);
        y += kGroupGap;
    }
    // Includes the gap below the last group. It depends on the rows alone, not on the width, so
    // sizeHint() stays the same through a resize.
    m_contentHeight = y;
}

QSize CGenricTaskPane::sizeHint() const { return {200, m_contentHeight}; }
QSize CGenricTaskPane::minimumSizeHint() const { return {10, 10}; }

void CGenricTaskPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

// Gives a row index, not an entry index, or -1. Rows do not overlap, so a point right of the hot
// width ends the search at once.
int CGenricTaskPane::RowAt(const QPoint& point) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.command == 0 || !row.rect.contains(point)) continue;  // blank rows are never hit
        // Right of the text the entry is not hot.
        if (point.x() > HotWidth(row.text) && point.y() > 20) return -1;
        return static_cast<int>(i);
    }
    return -1;
}

int CGenricTaskPane::CommandAt(const QPoint& point) const
{
    const int row = RowAt(point);
    return row < 0 ? 0 : m_rows[static_cast<std::size_t>(row)].command;
}

QRect CGenricTaskPane::EntryRect(int command) const
{
    for (const Row& row : m_rows) {
        // The test against 0 keeps a query for command 0 from finding a blank row.
        if (row.command == command && command != 0) return row.rect;
    }
    return {};
}

int CGenricTaskPane::HotCommand() const { return m_hot < 0 ? 0 : m_rows[static_cast<std::size_t>(m_hot)].command; }

QString CGenricTaskPane::EntryText(int entry) const
{
    if (entry < 0 || entry >= EntryCount()) return {};
    return m_rows[static_cast<std::size_t>(m_entries[static_cast<std::size_t>(entry)])].text;
}

QRect CGenricTaskPane::EntryArea(int entry) const
{
    if (entry < 0 || entry >= EntryCount()) return {};
    const Row& row = m_rows[static_cast<std::size_t>(m_entries[static_cast<std::size_t>(entry)])];
    // The picture, the gap and the text, as far as the row shows them.
    const int textWidth = QFontMetrics(EntryFont()).horizontalAdvance(row.text);
    // For a text of 100 pixels the area is 122 wide. In a pane of 100 pixels the row has only 80
    // (100 - 12 - 6 - 2), and the area is cut to that.
    return QRect(row.rect.topLeft(), QSize(std::min(row.rect.width(), 16 + 4 + textWidth + 2), row.rect.height()));
}

void CGenricTaskPane::SetCurrentEntry(int entry)
{
    // Leaving when the entry is unchanged also keeps accessibility tools from being told of the
    // same entry twice.
    if (entry < 0 || entry >= EntryCount() || entry == m_current) return;
    m_current = entry;
    update();
    // Without the focus nothing is announced here; focusInEvent does it when the focus arrives.
    if (hasFocus()) TaskPaneEntryFocused(this, entry);
}

void CGenricTaskPane::PressEntry(int entry)
{
    if (entry < 0 || entry >= EntryCount()) return;
    SetCurrentEntry(entry);
    PostCommand(m_entries[static_cast<std::size_t>(entry)]);
}

void CGenricTaskPane::FocusEntryOfCommand(int command)
{
    for (std::size_t entry = 0; entry < m_entries.size(); ++entry) {
        if (m_rows[static_cast<std::size_t>(m_entries[entry])].command != command) continue;
        // Must precede setFocus: focusInEvent announces m_current, and would fall back to entry 0
        // if none were set yet. The first entry with the command wins, and an unknown command
        // changes neither entry nor focus.
        SetCurrentEntry(static_cast<int>(entry));
        // A focus the pane already has keeps its frame as it was; one it gets
        // here shows none until a key is pressed in it, as after a click.
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
        return;
    }
}

void CGenricTaskPane::PostCommand(int row)
{
    // The command is read now and captured by value, so the queued call does not depend on the
    // rows. With the pane as its context, the call is dropped if the pane is destroyed first.
    const int command = m_rows[static_cast<std::size_t>(row)].command;
    QMetaObject::invokeMethod(
        this, [this, command] { emit commandChosen(command); }, Qt::QueuedConnection);
}

void CGenricTaskPane::keyPressEvent(QKeyEvent* event)
{
    // Any key pressed here turns the frame on, even one that is passed on to the base class below.
    if (!m_keyboardMark) {
        m_keyboardMark = true;
        update();
    }
    switch (event->key()) {
        // Up and Down stop at the ends instead of wrapping. From -1, Up gives max(0, -2) = 0 and
        // Down gives -1 + 1 = 0, so either one starts at the first entry.
        case Qt::Key_Up: SetCurrentEntry(std::max(0, m_current - 1)); break;
        case Qt::Key_Down: SetCurrentEntry(std::min(EntryCount() - 1, m_current + 1)); break;
        case Qt::Key_Home: SetCurrentEntry(0); break;
        case Qt::Key_End: SetCurrentEntry(EntryCount() - 1); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: PressEntry(m_current); break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void CGenricTaskPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    switch (event->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: m_keyboardMark = true; break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason: break;  // back to the window: as it was
        default: m_keyboardMark = false; break;
    }
    // Set directly, because SetCurrentEntry would announce the entry and the call below would then
    // announce it again.
    if (m_current < 0) m_current = 0;
    update();
    TaskPaneEntryFocused(this, m_current);
}

void CGenricTaskPane::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // Switching windows or opening a popup keeps the mark, so focusInEvent can bring the frame
    // back unchanged on return.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        m_keyboardMark = false;
    }
    update();
}

void CGenricTaskPane::SetHot(int row)
{
    // Mouse moves come in streams; without this check each one would set the cursor and repaint
    // the pane.
    if (row == m_hot) return;
    m_hot = row;
    setCursor(row < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void CGenricTaskPane::mouseMoveEvent(QMouseEvent* event) { SetHot(RowAt(event->position().toPoint())); }

void CGenricTaskPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    SetHot(RowAt(event->position().toPoint()));
    // This is -1 when the press missed every entry, and such a press can never become a click.
    m_pressed = m_hot;
}

void CGenricTaskPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const int row = RowAt(event->position().toPoint());
    const bool click = row >= 0 && row == m_pressed;
    // Reset before the early return, so a press that ended elsewhere cannot pair with a later
    // release.
    m_pressed = -1;
    if (!click) return;
    // The keyboard goes on from the entry last chosen.
    const auto entry = std::find(m_entries.begin(), m_entries.end(), row);
    if (entry != m_entries.end()) SetCurrentEntry(static_cast<int>(entry - m_entries.begin()));
    PostCommand(row);
}

void CGenricTaskPane::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    SetHot(-1);
}

// Accepting the event keeps it from travelling on to the parent widget.
void CGenricTaskPane::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void CGenricTaskPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(233, 238, 246));

    // The pane's caption.
    const QRect caption(0, 0, width(), kCaptionHeight);
    QLinearGradient captionFill(caption.topLeft(), caption.bottomLeft());
    captionFill.setColorAt(0, QColor(250, 250, 252));
    captionFill.setColorAt(1, QColor(206, 212, 226));
    painter.fillRect(caption, captionFill);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(caption.bottomLeft(), caption.bottomRight());
    QFont captionFont = font();
    captionFont.setBold(true);
    painter.setFont(captionFont);
    painter.setPen(Qt::black);
    painter.drawText(caption.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, NavigationPaneCaption());

    for (const GroupBox& box : m_groups) {
        QLinearGradient fill(box.captionRect.topLeft(), box.captionRect.bottomLeft());
        fill.setColorAt(0, QColor(40, 76, 150));
        fill.setColorAt(1, QColor(24, 52, 112));
        painter.fillRect(box.captionRect, fill);
        painter.setPen(Qt::white);
        painter.setFont(captionFont);
        painter.drawText(box.captionRect.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, box.caption);
        painter.fillRect(box.area, Qt::white);
        painter.setPen(QColor(180, 190, 210));
        // A one-pixel outline is drawn one pixel beyond the rectangle at the right and bottom, so
        // it is shrunk to stay inside the area.
        painter.drawRect(box.area.adjusted(0, 0, -1, -1));
    }

    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.text.isEmpty()) continue;
        // The clip set next belongs to this row alone. Without the restore at the end it would
        // still be in force for the focus frame.
        painter.save();
        painter.setClipRect(row.rect);
        if (row.picture >= 0) {
            painter.drawPixmap(row.rect.left(), row.rect.top() + (row.rect.height() - 16) / 2,
                               DomainPixmap(static_cast<DomainPicture>(row.picture)));
        }
        const QRect textRect = row.rect.adjusted(16 + 4, 0, 0, 0);
        painter.setFont(EntryFont(static_cast<int>(i) == m_hot));
        painter.setPen(kEntryColour);
        QString text = row.text;
        text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        // Measured after setFont, so the cut fits the font in use. A text too wide for the row
        // ends in an ellipsis.
        const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        painter.restore();
    }
    // Comes last, so that no row is painted over the frame.
    PaintFocusFrame(painter);
}

void CGenricTaskPane::PaintFocusFrame(QPainter& painter) const
{
    if (!hasFocus() || !m_keyboardMark || m_current < 0) return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = EntryArea(m_current);
    // The pane decides itself that the focus came by keyboard.
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.backgroundColor = Qt::white;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace ok::console
