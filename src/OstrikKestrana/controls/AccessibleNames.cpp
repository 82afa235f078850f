#include "OstrikKestrana/controls/AccessibleNames.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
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

// A viewport as its scroll area: the area's name and description (its
// buddy label's text, a chart's title and counts) unless it has its own.
class ViewportAccessible final : public QAccessibleWidget {
public:
    explicit ViewportAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::Client) {}

    QString text(QAccessible::Text kind) const override
    {
        QString own = QAccessibleWidget::text(kind);
        if (!own.trimmed().isEmpty() || (kind != QAccessible::Name && kind != QAccessible::Description)) return own;
        QAccessibleInterface* area = QAccessible::queryAccessibleInterface(widget()->parentWidget());
        return area != nullptr ? area->text(kind) : own;
    }
};

QAccessibleInterface* ViewportFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    auto* area = widget != nullptr ? qobject_cast<QAbstractScrollArea*>(widget->parentWidget()) : nullptr;
    if (area == nullptr || area->viewport() != widget) return nullptr;
    return new ViewportAccessible(widget);
}

}  // namespace

void InstallViewportNames()
{
    // Asked before Qt's own factories (the last installed is asked first),
    // which the application installs as it starts: so not before that.
    static const bool installed = [] {
        QAccessible::installFactory(&ViewportFactory);
        return true;
    }();
    (void)installed;
}

void NameAfter(QWidget* field, const QString& text)
{
    InstallViewportNames();
    QString name = text;
    name.remove(QLatin1Char('&'));
    field->setAccessibleName(name.trimmed());
}

void NameViewsAfter(QWidget* root, const QString& name)
{
    InstallViewportNames();
    for (QAbstractScrollArea* view : root->findChildren<QAbstractScrollArea*>()) {
        if (InsideComboBox(view, root) || HasOwnName(view)) continue;
        view->setAccessibleName(name);
        view->setProperty(kNamedAfterView, true);
    }
}

}  // namespace ok::console
