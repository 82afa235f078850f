#pragma once
// Walks a window as a keyboard user and an accessibility tool do: which
// controls (widgets that take the focus or offer an action, and the items
// of painted controls that offer one) have no accessible name, and which
// focusable controls pressing Tab never reaches.

#include <QString>
#include <QStringList>

class QWidget;

namespace ok::test {

// The controls under ROOT (ROOT included, hidden ones too: they may show
// later) that take the focus in any way (Tab or click) or offer an action,
// without an accessible name, each as "objectName (Class)" or, for an
// item of a shown painted control, "parent > item #n". The parts of controls
// that the tools meet in the accessible tree as objects that take or report
// the focus (a multi-line edit's or a chart's viewport) count too, as
// "part (Class) in control (Class)".
QStringList UnnamedControls(QWidget* root);

// The objects under WINDOW's accessible tree that report the focus and have
// no name, as "objectName (Class)" (the focus is where it is now).
QStringList FocusedNamelessObjects(QWidget* window);

// The visible, enabled controls under ROOT that take the focus by Tab but
// that Tab, pressed from the first of them around ROOT's window, never
// reaches. The window must be shown; it is activated first.
QStringList ControlsTabMisses(QWidget* root);

// The control that Tab reaches first under ROOT (null when none).
QWidget* FirstTabStop(QWidget* root);

// Shows WINDOW, makes it the active window and processes events.
bool ActivateWindow(QWidget* window);

// What an accessibility tool announces WIDGET as (its label for a combo box).
QString SpokenName(QWidget* widget);

// Presses Tab from the focus in WINDOW until the focus comes back (or leaves
// the window) and returns each stop met, as "objectName (Class)": "name" in
// the order met; a stop without a name has "" after its colon.
QStringList TabRound(QWidget* window);

}  // namespace ok::test
