#include "OstrikKestrana/controls/GenericBars.h"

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
    // After a button the keyboard belongs to the frame again.
    connect(this, &QToolBar::actionTriggered, this, [this] {
        if (parentWidget() != nullptr) parentWidget()->setFocus();
    });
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
