#pragma once

// Accessible names taken from what the user sees, for controls whose label
// Qt cannot find by itself (a buddy label must be the field's sibling) and
// for views that have no label: a grid or list is known by its page or dialog.

#include <QString>

class QWidget;

namespace ok::console {

// Names FIELD after the visible TEXT it belongs to (mnemonic marks dropped).
void NameAfter(QWidget* field, const QString& text);

// From the first call on, the viewport of every scroll area (a multi-line
// edit's text, a chart's drawing area) is known to accessibility tools by
// the name and description of its scroll area: they meet it as a part of
// its own, which reports the focus whenever its control has it. Called by
// the functions here and by the widgets that hold such areas.
void InstallViewportNames();

// Names every scroll area, grid and list under ROOT that has no name of its
// own after NAME, the page or dialog they belong to; called again, it renames
// those it named before. A combo box's own list is left alone.
void NameViewsAfter(QWidget* root, const QString& name);

}  // namespace ok::console
