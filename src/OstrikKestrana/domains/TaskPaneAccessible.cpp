/*
 * Presents the task pane to screen readers as a list whose items are the pane's entries.
 * InstallTaskPaneAccessible registers a factory through which Qt gets a TaskPaneAccessible for a
 * pane; that object makes a TaskPaneEntryAccessible for an entry when first asked and keeps its
 * id. Entries hold only the pane and an index, and read text, area and state from the pane at each
 * call. Install the factory before Qt first asks for a pane's interface; TaskPaneEntryFocused
 * reports focus moves after that.
 */
#include "OstrikKestrana/domains/TaskPaneAccessible.h"

#include "OstrikKestrana/domains/CGenricTaskPane.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace ok::console {
namespace {

// One entry of the pane. It has no object of its own: the pane's interface
// makes it on demand and deletes it with itself.
class TaskPaneEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TaskPaneEntryAccessible(CGenricTaskPane* pane, int entry) : m_pane(pane), m_entry(entry) {}

    // The QPointer turns null when the pane is destroyed, so an entry that outlives it gives empty
    // answers instead of using a dangling pointer.
    bool isValid() const override { return m_pane != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Parent() != nullptr ? Parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return Parent(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (m_pane == nullptr || t != QAccessible::Name) return {};
        QString text = m_pane->EntryText(m_entry);
        // Line breaks go without a blank in their place, so a text split over two lines is read as
        // one.
        return text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    }

    QRect rect() const override
    {
        if (m_pane == nullptr) return {};
        const QRect area = m_pane->EntryArea(m_entry);
        return {m_pane->mapToGlobal(area.topLeft()), area.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (m_pane == nullptr) {
            state.invalid = true;
            return state;
        }
        state.focusable = true;
        state.focused = m_pane->hasFocus() && m_pane->CurrentEntry() == m_entry;
        state.invisible = !m_pane->isVisible();
        state.disabled = !m_pane->isEnabled();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action part has its own address, which a
        // plain void pointer to this would miss.
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& actionName) override
    {
        // An action comes straight from the accessibility client, not through mouse or key events,
        // so the enabled state is tested here.
        if (m_pane != nullptr && m_pane->isEnabled() && actionName == pressAction()) m_pane->PressEntry(m_entry);
    }

private:
    QAccessibleInterface* Parent() const
    {
        return m_pane != nullptr ? QAccessible::queryAccessibleInterface(m_pane.data()) : nullptr;
    }

    QPointer<CGenricTaskPane> m_pane;
    int m_entry;
};

class TaskPaneAccessible final : public QAccessibleWidget {
public:
    explicit TaskPaneAccessible(CGenricTaskPane* pane) : QAccessibleWidget(pane, QAccessible::List) {}
    ~TaskPaneAccessible() override
    {
        // Qt's registry holds the entries by id; deleting by id removes both the entry and its
        // registration.
        for (QAccessible::Id id : m_children) {
            if (id != 0) QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return Pane()->EntryCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // Entries added since the last call get id 0, meaning not yet made.
        m_children.resize(static_cast<std::size_t>(childCount()), 0);
        QAccessible::Id& id = m_children[static_cast<std::size_t>(index)];
        if (id == 0) id = QAccessible::registerAccessibleInterface(new TaskPaneEntryAccessible(Pane(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            // Going through child() makes entries not yet asked for; comparing pointers works
            // because an index keeps giving the same registered object.
            if (this->child(i) == child) return i;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point = Pane()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i) {
            if (Pane()->EntryArea(i).contains(point)) return child(i);
        }
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (!Pane()->hasFocus() || Pane()->CurrentEntry() < 0) return nullptr;
        return child(Pane()->CurrentEntry());
    }

private:
    CGenricTaskPane* Pane() const { return static_cast<CGenricTaskPane*>(widget()); }

    mutable std::vector<QAccessible::Id> m_children;  // 0 until first asked for
};

QAccessibleInterface* TaskPaneFactory(const QString&, QObject* object)
{
    // Null for other objects lets Qt try its remaining factories.
    if (auto* pane = qobject_cast<CGenricTaskPane*>(object)) return new TaskPaneAccessible(pane);
    return nullptr;
}

}  // namespace

void InstallTaskPaneAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(&TaskPaneFactory);
        return true;
    }();
    (void)installed;
}

void TaskPaneEntryFocused(CGenricTaskPane* pane, int entry)
{
    // Nothing is sent when no assistive tool is listening or no entry is current.
    if (!QAccessible::isActive() || entry < 0) return;
    QAccessibleEvent event(pane, QAccessible::Focus);
    // The zero-based index is resolved through the pane interface's child(), so it must count
    // entries the same way.
    event.setChild(entry);
    QAccessible::updateAccessibility(&event);
}

}  // namespace ok::console
