#pragma once

// The wheel rule of the scrolling settings pages and the first-run page: one
// line per notch of the wheel. Small deltas (a touchpad sends many) are
// summed until they make a whole notch, so each notch scrolls one line once.

class QScrollBar;

namespace ok::console {

class WheelLineScroller {
public:
    static constexpr int kNotch = 120;

    // Scrolls BAR by one line step per whole notch in ANGLE_DELTA (plus what
    // earlier calls left over); positive deltas scroll up. At the top a turn
    // away from the user, and at the bottom a turn towards the user, does
    // nothing and is not kept. A missing bar or one without a range does
    // nothing. Returns the number of lines moved (negative: up).
    int Scroll(QScrollBar* bar, int angleDelta);

    void Reset() { m_pending = 0; }

private:
    int m_pending = 0;
};

}  // namespace ok::console
