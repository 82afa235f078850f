#include "OstrikKestrana/controls/AccessibleNames.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QComboBox>
#include <QWidget>

namespace ok::console {
namespace {

// Marks the names this file gave, so that a later call may change them.
constexpr char kNamedAfterView[] = "okNamedAfterView";

bool InsideComboBox(const QWidget* widget, const QWidget* root)
{
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != root; up = up->parentWidget()) {
        if (qobject_cast<const QComboBox*>(up) != nullptr) return true;
    }
    return false;
}

bool HasOwnName(QWidget* widget)
{
    if (widget->property(kNamedAfterView).toBool()) return false;
    if (!widget->accessibleName().isEmpty()) return true;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface != nullptr && !iface->text(QAccessible::Name).trimmed().isEmpty();
}

}  // namespace

void NameAfter(QWidget* field, const QString& text)
{
    QString name = text;
    name.remove(QLatin1Char('&'));
    field->setAccessibleName(name.trimmed());
}

void NameViewsAfter(QWidget* root, const QString& name)
{
    for (QAbstractScrollArea* view : root->findChildren<QAbstractScrollArea*>()) {
        if (InsideComboBox(view, root) || HasOwnName(view)) continue;
        view->setAccessibleName(name);
        view->setProperty(kNamedAfterView, true);
    }
}

}  // namespace ok::console
