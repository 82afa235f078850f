#pragma once

// What the main frame needs of the main view and of its domain tab control.
// The view and the tab control (with the domain pages) implement these and
// register themselves with the frame (SharedFrame::LinkMainView) once they
// exist; until then the frame's pointers are null and every consumer must
// accept that.

#include <QString>

namespace ok::console {

class DomainTabsSeam {
public:
    virtual ~DomainTabsSeam() = default;
    // The index of the active tab; -1 when there is none.
    virtual int GetActiveTab() const = 0;
    // The label of tab INDEX: the upper-cased domain name followed by five blanks.
    virtual QString GetTabLabel(int index) const = 0;
    // The name of the folder under info/ that tab INDEX stands for. Two
    // folders can differ only in case and then show the same label, so the
    // folder is kept beside it. Empty when not known: the folder is then
    // found by the label, ignoring case.
    virtual QString GetTabFolder(int index) const
    {
        (void)index;
        return {};
    }
};

class MainViewSeam {
public:
    virtual ~MainViewSeam() = default;
    // "Add Domain": handled before the command returns.
    virtual void OnAddDomain() = 0;
    // Removes the tab at INDEX; the frame posts it after the domain's settings
    // were deleted.
    virtual void OnRemoveDomainTab(int index) = 0;
    // Stops and joins every worker of DOMAIN (all domains when empty) before
    // the domain is removed or the program closes.
    virtual void StopDomainWorkers(const QString& domain) = 0;
};

}  // namespace ok::console
