#pragma once

// A grid or tree tells accessibility tools that its current cell has the
// focus whether or not the view itself has it, so after Tab has left the
// view a tool would meet two focused objects. With this rule a view's cell
// reports the focus only while the view has it.

class QAbstractItemView;

namespace ok::console {

// From now on VIEW puts its current cell aside when the focus leaves it for
// another control, and takes it back (without scrolling) when the focus
// returns, so the keyboard goes on from the same cell. A window that turns
// inactive, a menu or a popup leave the cell as it is: the focus comes back.
void CellFocusOnlyWhileViewFocused(QAbstractItemView* view);

}  // namespace ok::console
