/*
 * An event filter that remembers where the mouse button went down on a list's header and, on
 * release, hands that point to the list's own hit test and toggle.
 */
#include "OstrikKestrana/settings/HeaderCheckBoxClicks.h"

#include "OstrikKestrana/controls/CGenericListCtrl.h"

#include <QMouseEvent>

namespace ok::console {

HeaderCheckBoxClicks::HeaderCheckBoxClicks(CGenericListCtrl* list) : QObject(list), m_list(list)
{
    // A header receives its mouse events through its viewport, so a filter on the header itself
    // would miss them.
    list->header()->viewport()->installEventFilter(this);
}

bool HeaderCheckBoxClicks::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_ptButtonDown = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (m_list->IsPointOnHeaderCheckBox(m_ptButtonDown) && m_list->topLevelItemCount() > 0 && m_list->isEnabled()) {
            m_list->ToggleCheckAll(m_ptButtonDown);
            // Swallows the release, so the header does not also treat it as an ordinary click.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ok::console
