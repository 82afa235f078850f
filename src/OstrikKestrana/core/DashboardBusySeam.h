#pragma once

// What the dashboard needs of the domain tab control (the frame's
// m_pDomainTabCtrl): its busy flag, COstrikTabCtrl::m_bBusy. While it is set
// the tab control keeps its current tab. The tab control implements this;
// until it does, the dashboard writes the frame's flag alone.

namespace ok::console {

class DomainTabsBusySeam {
public:
    virtual ~DomainTabsBusySeam() = default;
    virtual void SetBusy(bool busy) = 0;
};

}  // namespace ok::console
