/*
 * Recognises plain Escape and Enter, and holds two event filters: one turns Enter into a click on
 * a page's focused button, the other consumes Alt keys that reach an area. Each filter is a child
 * of the widget it watches.
 */
#include "OstrikKestrana/controls/ConsoleKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace ok::console {

bool IsPlainEscape(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Escape && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsPlainEnter(const QKeyEvent& event)
{
    // Return and keypad Enter both count. The keypad flag is masked out, so keypad Enter passes
    // while Shift+Enter doesn't.
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool SwallowEscape(QKeyEvent* event)
{
    if (!IsPlainEscape(*event)) return false;
    event->accept();
    return true;
}

EnterPressesFocusedButton::EnterPressesFocusedButton(QWidget* page) : QObject(page) { page->installEventFilter(this); }

bool EnterPressesFocusedButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !IsPlainEnter(*static_cast<QKeyEvent*>(event))) return false;
    auto* page = static_cast<QWidget*>(parent());
    QWidget* focus = QApplication::focusWidget();
    // A key pressed in a widget inside the page gets here only if that widget left it unaccepted.
    if (watched != page || focus == nullptr || !page->isAncestorOf(focus)) return false;
    auto* button = qobject_cast<QAbstractButton*>(focus);
    // Check boxes and radio buttons are abstract buttons too, but Enter must not press them.
    const bool push = qobject_cast<QPushButton*>(focus) != nullptr || qobject_cast<QToolButton*>(focus) != nullptr;
    if (button == nullptr || !push || button->isCheckable() || !button->isEnabled()) return false;
    button->click();
    return true;
}

AltKeysGoNowhere::AltKeysGoNowhere(QWidget* area) : QObject(area)
{
    // The keys reach the area from the widget in it that has the focus.
    area->installEventFilter(this);
}

bool AltKeysGoNowhere::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != parent() || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt+F matches by its modifier and Alt alone by its key, while a bare F goes on to the area.
    if (!(key->modifiers() & Qt::AltModifier) && key->key() != Qt::Key_Alt) return false;
    // Taking the shortcut's offer keeps the menus and shortcuts from it; the
    // key press that follows is dropped here.
    key->accept();
    return true;
}

}  // namespace ok::console
