#pragma once

// The vertical splitter of a domain view: the navigation page left and the
// page container right of a 5-pixel bar. A drag shows a band and moves the
// bar where the button is released (SplitterRules.h); Esc during a drag
// puts everything back. The left pane's width is kept in the user's
// settings when the splitter goes.

#include "OstrikKestrana/domains/SplitterRules.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace ok::console {

class CSSplitter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarId = 57355;

    explicit CSSplitter(QWidget* parent = nullptr);
    ~CSSplitter() override;

    // Makes LEFT and RIGHT the panes and lays them out with the left pane
    // m_nInitialLeftWidth wide.
    bool CreateVertical(QWidget* left, QWidget* right);

    int LeftPaneWidth() const { return m_nLeftPaneWidth; }
    QRect LeftPaneRect() const { return m_rcLeftPane; }
    QRect RightPaneRect() const { return m_rcRightPane; }
    QRect BarRect() const { return m_rcBar; }
    bool IsDragging() const { return m_bDragging; }
    // Where the tracking band is drawn (empty while there is no drag).
    QRect TrackerRect() const;

    int m_nInitialLeftWidth = kInitialLeftWidth;
    SplitterLimits m_limits;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LayoutAt(int position);
    void EndDrag();
    void ReturnFocus();

    QPointer<QWidget> m_pLeftPane;
    QPointer<QWidget> m_pRightPane;
    QWidget* m_tracker = nullptr;
    static constexpr int m_nBarWidth = 5;
    int m_nLeftPaneWidth = 0;
    QRect m_rcLeftPane;
    QRect m_rcRightPane;
    QRect m_rcBar;
    bool m_bVertical = false;
    bool m_bDragging = false;
    int m_nDragLast = 0;
    int m_nTrackerX = 0;
    QPointer<QWidget> m_prevFocus;
};

}  // namespace ok::console
