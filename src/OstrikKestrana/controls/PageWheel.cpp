#include "OstrikKestrana/controls/PageWheel.h"

#include <QScrollBar>

namespace ok::console {

int WheelLineScroller::Scroll(QScrollBar* bar, int angleDelta)
{
    if (bar == nullptr || bar->minimum() == bar->maximum()) {
        m_pending = 0;
        return 0;
    }
    const bool atTop = bar->value() == bar->minimum();
    const bool atBottom = bar->value() == bar->maximum();
    if ((atTop && angleDelta > 0) || (atBottom && angleDelta < 0)) {
        m_pending = 0;
        return 0;
    }
    // A turn in the other direction starts a fresh count.
    if ((m_pending > 0 && angleDelta < 0) || (m_pending < 0 && angleDelta > 0)) m_pending = 0;
    m_pending += angleDelta;
    const int notches = m_pending / kNotch;
    m_pending -= notches * kNotch;
    if (notches == 0) return 0;
    // Positive notches scroll up (towards the minimum).
    const int lines = -notches;
    bar->setValue(bar->value() + lines * bar->singleStep());
    return lines;
}

}  // namespace ok::console
