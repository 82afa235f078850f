/*
 * Lets an item view have a current cell only while the view has the focus. An event filter moves
 * the cell into a persistent index on focus-out and back on focus-in, ahead of the view's own
 * handling of either event.
 */
#include "OstrikKestrana/controls/CellFocus.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>

namespace ok::console {
namespace {

class CellFocusKeeper final : public QObject {
public:
    // Owned by the view, so the filter lasts as long as the view it points to.
    explicit CellFocusKeeper(QAbstractItemView* view) : QObject(view), m_view(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_view) return false;
        if (event->type() == QEvent::FocusOut) {
            Leave(static_cast<QFocusEvent*>(event)->reason());
        } else if (event->type() == QEvent::FocusIn) {
            // Before the view's own handling, which would start on the first cell.
            Return();
        }
        return false;
    }

private:
    void Leave(Qt::FocusReason reason)
    {
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::MenuBarFocusReason) {
            return;
        }
        QItemSelectionModel* selection = m_view->selectionModel();
        if (selection == nullptr || !selection->currentIndex().isValid()) return;
        m_kept = selection->currentIndex();
        // Only the current cell goes: the selection stays as it was.
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }

    void Return()
    {
        // Emptied before the checks, so a cell that can't be restored now isn't tried again at a
        // later return.
        const QPersistentModelIndex kept = m_kept;
        m_kept = QPersistentModelIndex();
        QItemSelectionModel* selection = m_view->selectionModel();
        // A cell made current in the meantime wins. The kept index turns invalid when its row is
        // removed, and a replaced model makes it useless.
        if (selection == nullptr || selection->currentIndex().isValid() || !kept.isValid() ||
            kept.model() != m_view->model()) {
            return;
        }
        // With auto-scroll on, making the cell current could scroll the view to it.
        const bool scroll = m_view->hasAutoScroll();
        m_view->setAutoScroll(false);
        selection->setCurrentIndex(kept, QItemSelectionModel::NoUpdate);
        m_view->setAutoScroll(scroll);
    }

    QAbstractItemView* m_view;
    QPersistentModelIndex m_kept;
};

}  // namespace

void CellFocusOnlyWhileViewFocused(QAbstractItemView* view) { new CellFocusKeeper(view); }

}  // namespace ok::console
