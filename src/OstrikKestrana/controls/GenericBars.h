#pragma once

// The main frame's menu bar and toolbar: a press that lands on no item is
// ignored and a double click does nothing, so the bars are never dragged or
// floated from their empty areas; the focus goes back to the frame after a
// toolbar button is pressed or when Esc is released in the menu bar.

#include <QMenuBar>
#include <QToolBar>

namespace ok::console {

class CGenericMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit CGenericMenuBar(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

class CGenricToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CGenricToolBar(const QString& title, QWidget* parent = nullptr);

protected:
    void actionEvent(QActionEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace ok::console
