#pragma once

// What the pages share with the console's main frame, found afresh through
// the application's main window each time (no page keeps the frame): the
// gate of window-thread queries, the domain tab control, the dashboard's
// busy flag and the window that dialogs centre on. The frame implements it;
// before the frame exists, or when the main window is not the frame, there is
// none and every caller goes on without it.

#include "OstrikKestrana/core/FrameSeams.h"
#include "OstrikKestrana/core/WindowQueryGate.h"

#include <QString>

class QWidget;

namespace ok::console {

class SharedFrame {
public:
    virtual ~SharedFrame() = default;
    // Held while a report page's Generate queries on the window thread.
    virtual WindowQueryGate& QueryGate() = 0;
    // The main view's domain tab control; null until the view registered it.
    virtual DomainTabsSeam* DomainTabs() const = 0;
    // The main view and its tab control register here once they exist (each
    // only while still null).
    virtual void LinkMainView(MainViewSeam* view, DomainTabsSeam* tabs) = 0;
    // The dashboard's counting state: the frame's flag (Remove Domain follows it).
    virtual void SetDashboardBusy(bool busy) = 0;
    virtual QWidget* FrameWindow() = 0;
};

// The application's main frame; null when there is none.
SharedFrame* SharedFrameOfApplication();

// The frame's gate for queries on the window thread; null without a frame.
WindowQueryGate* FrameQueryGate();
// True while a report page's Generate queries on the window thread.
bool WindowQueryRuns();

// The registry key of the console's own settings (the first-run marker, the
// earlier splitter width).
QString ConsoleSettingsKey();

}  // namespace ok::console
