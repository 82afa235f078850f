#include "OstrikKestrana/controls/GenericBars.h"

#include <QAbstractButton>
#include <QActionEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ok::console {

CGenericMenuBar::CGenericMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("menuBar"));
    setNativeMenuBar(false);
}

void CGenericMenuBar::mousePressEvent(QMouseEvent* event)
{
    if (event->position().x() >= 0 && actionAt(event->position().toPoint()) != nullptr) {
        QMenuBar::mousePressEvent(event);
    }
}

void CGenericMenuBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CGenericMenuBar::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && parentWidget() != nullptr) parentWidget()->setFocus();
    QMenuBar::keyReleaseEvent(event);
}

CGenricToolBar::CGenricToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setObjectName(QStringLiteral("toolBar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void CGenricToolBar::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    // A press on a button gives the keyboard to the frame, before the
    // command runs. The command's own trigger does not: the same command
    // chosen from the menu or by its shortcut leaves the focus where the
    // dialog it opens gives it back.
    if (event->type() != QEvent::ActionAdded) return;
    if (auto* button = qobject_cast<QAbstractButton*>(widgetForAction(event->action()))) {
        connect(button, &QAbstractButton::pressed, this, [this] {
            if (parentWidget() != nullptr) parentWidget()->setFocus();
        });
    }
}

void CGenricToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->position().x() >= 0 && actionAt(event->position().toPoint()) != nullptr) {
        QToolBar::mousePressEvent(event);
    } else {
        event->accept();
    }
}

void CGenricToolBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

}  // namespace ok::console
