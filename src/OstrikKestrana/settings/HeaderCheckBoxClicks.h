#pragma once

// Ticks or clears every row of a check-box list when its header box is
// clicked: the press position is kept, and the release toggles when that
// press lay on the box, the list has rows and is enabled.

#include <QObject>
#include <QPoint>

namespace ok::console {

class CGenericListCtrl;

class HeaderCheckBoxClicks final : public QObject {
    Q_OBJECT
public:
    explicit HeaderCheckBoxClicks(CGenericListCtrl* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CGenericListCtrl* m_list;
    QPoint m_ptButtonDown;
};

}  // namespace ok::console
