#pragma once

// The navigation pane as accessibility tools see it: a list named after the
// pane's caption whose items are the entries, each with its text, its place
// and a press action that chooses it as a click does.

namespace ok::console {

class CGenricTaskPane;

// Makes the pane's accessible interface known to Qt (once per program).
void InstallTaskPaneAccessible();
// Tells accessibility tools that ENTRY of PANE has the keyboard focus.
void TaskPaneEntryFocused(CGenricTaskPane* pane, int entry);

}  // namespace ok::console
