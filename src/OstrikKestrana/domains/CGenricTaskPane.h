#pragma once

// The navigation pane "Reports and Settings": its two groups and their
// entries (NavigationTable.h). An entry is hot, underlined and clickable only
// over its text: the hot width is the text's width in the entry's own font,
// plus the font's average character width, plus 36 pixels, counted from the
// pane's left edge. A click (press and release on the same hot entry) posts
// the entry's command.
//
// By keyboard the pane is one stop of the window's Tab chain (a click does
// not give it the focus, so the mouse user's pane looks as ever): Up and
// Down move between the entries of both groups, Enter or Space chooses the
// entry as a click does. The keyboard's entry carries a focus frame only
// while the pane has a focus the keyboard gave it (Tab, or a key pressed in
// it), so a window that hands the pane its focus on opening looks as ever.
// Accessibility tools see the entries as items with a press action
// (TaskPaneAccessible.h).

#include <QFont>
#include <QRect>
#include <QWidget>

#include <vector>

namespace ok::console {

class CGenricTaskPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 22;
    static constexpr int kGroupCaptionHeight = 24;
    static constexpr int kRowHeight = 17;
    static constexpr int kEntryLeft = 12;

    explicit CGenricTaskPane(QWidget* parent = nullptr);

    // The font entries with a command are drawn in (underlined when hot).
    static QFont EntryFont(bool underline = false);
    // The hot width of an entry text: measured in EntryFont().
    static int HotWidth(const QString& text);

    // The command of the entry that is hot at POINT (pane coordinates), 0 when none.
    int CommandAt(const QPoint& point) const;
    // Where the entry of COMMAND lies (empty when there is none).
    QRect EntryRect(int command) const;
    int HotCommand() const;

    // The entries a keyboard or an accessibility tool can choose (the rows
    // with a command), in the pane's order.
    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    QString EntryText(int entry) const;
    // Where ENTRY's picture and text lie, in pane coordinates.
    QRect EntryArea(int entry) const;
    // The keyboard's entry, -1 before the pane first had the focus.
    int CurrentEntry() const { return m_current; }
    void SetCurrentEntry(int entry);
    // Chooses ENTRY as a click on it does.
    void PressEntry(int entry);
    // Makes the entry of COMMAND the keyboard's entry and gives the pane the
    // focus, for a page shown by other means than its entry.
    void FocusEntryOfCommand(int command);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Queued: the command runs after the click was handled.
    void commandChosen(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row {
        QString text;
        int command;
        int picture;  // -1 none
        QRect rect;
    };
    struct GroupBox {
        QString caption;
        QRect captionRect;
        QRect area;
    };
    void Layout();
    int RowAt(const QPoint& point) const;
    void SetHot(int row);
    void PostCommand(int row);
    void PaintFocusFrame(QPainter& painter) const;

    std::vector<Row> m_rows;
    std::vector<GroupBox> m_groups;
    int m_hot = -1;
    int m_pressed = -1;
    int m_contentHeight = 0;
    std::vector<int> m_entries;   // the rows with a command
    int m_current = -1;           // index into m_entries
    bool m_keyboardMark = false;  // the focus came by keyboard: the frame shows
};

}  // namespace ok::console
