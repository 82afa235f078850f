#include "support/gui/AccessibleWalk.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QDebug>
#include <QSet>
#include <QTest>
#include <QWidget>

namespace ok::test {
namespace {

QString Describe(const QWidget* widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
}

// Parts of a compound control (a combo's or spin box's editor, an item
// view's viewport, header and editors) are the control's own business.
bool IsInnerPart(const QWidget* widget, const QWidget* root)
{
    // Qt's own helpers (a bar's overflow button) are Qt's business too.
    if (widget->objectName().startsWith(QLatin1String("qt_"))) return true;
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != root->parentWidget();
         up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QAbstractItemView*>(up)) {
            return true;
        }
    }
    return false;
}

bool TakesTab(const QWidget* widget) { return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

// An action other than taking the focus (which a container that a click
// focuses offers too).
bool HasActions(QAccessibleInterface* iface)
{
    QAccessibleActionInterface* actions = iface != nullptr ? iface->actionInterface() : nullptr;
    if (actions == nullptr) return false;
    QStringList names = actions->actionNames();
    names.removeAll(QAccessibleActionInterface::setFocusAction());
    return !names.isEmpty();
}

// What a screen reader announces the control as. A combo box's accessible
// name is its current text on this platform: what names it is its label
// (the "labelled by" relation of a buddy) or a name of its own.
QString NameOf(QWidget* widget, QAccessibleInterface* iface)
{
    if (qobject_cast<QComboBox*>(widget) == nullptr) return iface->text(QAccessible::Name).trimmed();
    if (!widget->accessibleName().trimmed().isEmpty()) return widget->accessibleName().trimmed();
    for (const auto& relation : iface->relations(QAccessible::Label)) {
        if (relation.first != nullptr) return relation.first->text(QAccessible::Name).trimmed();
    }
    return {};
}

// Tab stops at one radio button of an exclusive group; the arrow keys move
// between its buttons.
bool GroupReached(QWidget* control, const QSet<QWidget*>& reached)
{
    auto* radio = qobject_cast<QRadioButton*>(control);
    if (radio == nullptr) return false;
    QList<QAbstractButton*> group;
    if (radio->group() != nullptr && radio->group()->exclusive()) {
        group = radio->group()->buttons();
    } else if (radio->autoExclusive() && radio->parentWidget() != nullptr) {
        group = radio->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    }
    for (QAbstractButton* button : group) {
        if (reached.contains(button)) return true;
    }
    return false;
}

QList<QWidget*> Controls(QWidget* root, bool tabOnly)
{
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    QList<QWidget*> controls;
    for (QWidget* widget : widgets) {
        // Names count for controls shown later too (a field that appears with a choice).
        if ((tabOnly && !widget->isVisible()) || IsInnerPart(widget, root) || widget->focusProxy() != nullptr) continue;
        if (tabOnly) {
            if (TakesTab(widget) && widget->isEnabled()) controls.append(widget);
        } else if (widget->focusPolicy() != Qt::NoFocus || HasActions(QAccessible::queryAccessibleInterface(widget))) {
            controls.append(widget);
        }
    }
    return controls;
}

// The widgets that accessibility tools meet going down the accessible tree
// from IFACE: a compound control shows them the parts it chooses (a text
// edit its viewport, a grid its cells and not its viewport).
void SeenWidgets(QAccessibleInterface* iface, QList<QWidget*>& seen)
{
    // A combo box's list is its own business, as its items are.
    if (iface->tableInterface() != nullptr || qobject_cast<QComboBox*>(iface->object()) != nullptr) return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        auto* widget = child != nullptr ? qobject_cast<QWidget*>(child->object()) : nullptr;
        if (widget == nullptr || seen.contains(widget)) continue;
        seen.append(widget);
        SeenWidgets(child, seen);
    }
}

// What the tools take for an object that takes the focus: one whose state
// says so, or a part that reports the focus whenever its control has it (a
// scroll area's viewport: the focus it is given goes to its control).
bool SeenFocusable(QWidget* widget, QAccessibleInterface* iface)
{
    if (iface->state().focusable) return true;
    QWidget* target = widget->focusProxy();
    while (target != nullptr && target->focusProxy() != nullptr) target = target->focusProxy();
    return target != nullptr && target->isAncestorOf(widget) && target->focusPolicy() != Qt::NoFocus;
}

}  // namespace

QStringList UnnamedControls(QWidget* root)
{
    QStringList unnamed;
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    const QList<QWidget*> controls = Controls(root, false);
    for (QWidget* widget : widgets) {
        if (IsInnerPart(widget, root)) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (iface == nullptr) continue;
        if (controls.contains(widget) && NameOf(widget, iface).isEmpty()) {
            unnamed.append(Describe(widget));
        }
        // Items without a widget of their own (a painted control's entries);
        // an item view's cells are named by their contents.
        if (iface->tableInterface() != nullptr || !widget->isVisible()) continue;
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* item = iface->child(i);
            if (item == nullptr || item->object() != nullptr) continue;
            if ((item->state().focusable || HasActions(item)) && item->text(QAccessible::Name).trimmed().isEmpty()) {
                unnamed.append(QStringLiteral("%1 > item #%2").arg(Describe(widget)).arg(i));
            }
        }
    }
    // The parts of controls that the tools meet as objects of their own.
    QList<QWidget*> seen;
    if (QAccessibleInterface* top = QAccessible::queryAccessibleInterface(root)) SeenWidgets(top, seen);
    for (QWidget* widget : seen) {
        if (controls.contains(widget)) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (SeenFocusable(widget, iface) && NameOf(widget, iface).isEmpty()) {
            unnamed.append(QStringLiteral("%1 in %2").arg(Describe(widget), Describe(widget->parentWidget())));
        }
    }
    return unnamed;
}

QStringList FocusedNamelessObjects(QWidget* window)
{
    QStringList nameless;
    QList<QWidget*> seen{window};
    if (QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window)) SeenWidgets(top, seen);
    for (QWidget* widget : seen) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        if (iface != nullptr && iface->state().focused && NameOf(widget, iface).isEmpty()) {
            nameless.append(Describe(widget));
        }
    }
    return nameless;
}

bool ActivateWindow(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    const bool active = QTest::qWaitForWindowActive(window, 2000);
    QApplication::processEvents();
    return active;
}

QWidget* FirstTabStop(QWidget* root)
{
    const QList<QWidget*> controls = Controls(root, true);
    if (controls.isEmpty()) return nullptr;
    // The focus chain's order is the Tab order.
    for (QWidget* w = root->nextInFocusChain(); w != root; w = w->nextInFocusChain()) {
        if (controls.contains(w)) return w;
    }
    return controls.first();
}

QString SpokenName(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface != nullptr ? NameOf(widget, iface) : QString();
}

QStringList TabRound(QWidget* window)
{
    QStringList stops;
    QWidget* first = QApplication::focusWidget();
    if (first == nullptr || first->window() != window->window()) return stops;
    const int limit = 4 * static_cast<int>(window->findChildren<QWidget*>().size()) + 8;
    QWidget* focus = first;
    bool left = false;  // Tab may stay in a control a while (a label's links, a date's sections)
    for (int step = 0; step < limit; ++step) {
        const QString stop = QStringLiteral("%1: \"%2\"").arg(Describe(focus), SpokenName(focus));
        if (stops.isEmpty() || stops.last() != stop) stops.append(stop);
        QTest::keyClick(focus, Qt::Key_Tab);
        QApplication::processEvents();
        focus = QApplication::focusWidget();
        left = left || focus != first;
        if (focus == nullptr || (focus == first && left) || focus->window() != window->window()) break;
    }
    return stops;
}

QStringList ControlsTabMisses(QWidget* root)
{
    QWidget* window = root->window();
    ActivateWindow(window);
    const QList<QWidget*> controls = Controls(root, true);
    QWidget* first = FirstTabStop(root);
    if (first == nullptr) return {};
    first->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QSet<QWidget*> reached;
    QStringList missed;
    const int limit = 4 * static_cast<int>(window->findChildren<QWidget*>().size()) + 8;
    bool left = false;  // the focus left the first stop
    int sameStops = 0;  // Tabs that kept the focus where it was (sections of a date field)
    QWidget* previous = nullptr;
    for (int step = 0; step < limit; ++step) {
        QWidget* focus = QApplication::focusWidget();
        if (qEnvironmentVariableIsSet("OK_TAB_TRACE")) qInfo() << "tab stop" << focus;
        if (focus == nullptr) break;
        if (focus == first && left) break;
        left = left || focus != first;
        sameStops = focus == previous ? sameStops + 1 : 0;
        if (sameStops > 32) {
            missed.append(QStringLiteral("Tab is trapped in ") + Describe(focus));
            break;
        }
        previous = focus;
        reached.insert(focus);
        for (QWidget* up = focus->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (up->focusProxy() != nullptr) reached.insert(up);  // a control whose part has the focus
        }
        QTest::keyClick(focus, Qt::Key_Tab);
        QApplication::processEvents();
    }
    for (QWidget* control : controls) {
        if (!reached.contains(control) && !GroupReached(control, reached)) missed.append(Describe(control));
    }
    return missed;
}

}  // namespace ok::test
