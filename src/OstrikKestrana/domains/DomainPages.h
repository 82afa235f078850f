#pragma once

// What the page container of a domain tab relies on of its pages. Every page
// is a QWidget built with the console's services and the container as its
// parent; the container creates each once (hidden), places it under its
// 24-pixel caption band, shows one at a time, and calls nothing else on a
// page but what the interfaces below offer.
//
//   - Report pages (1 to 5, 10): a plain QWidget; the container passes them
//     no data, and hiding a page does not reset it.
//   - The dashboard (0): implements IDashboardPage.
//   - The settings pages 6, 7, 8 (alert, e-mail, scheduled reports):
//     implement ISettingsPage; they are loaded from the active domain's
//     files every time they are shown.
//   - The connection page (9): IConnectionSettingsPage (this folder's own).
//   - Any page with workers: IPageWorkers as well.
//
// A page class plugs in with one line of the page table (DomainPageTable.cpp):
// its factory CreatePage<TheClass>.

#include "OstrikKestrana/shell/ConsoleServices.h"

#include <QString>
#include <QWidget>

namespace ok::console {

// The dashboard page.
class IDashboardPage {
public:
    virtual ~IDashboardPage() = default;
    // DOMAIN is a domain name or a tab label (upper-cased name and five
    // blanks); the page trims it. Called only while the dashboard is the page
    // shown. No result: the page reports its own problems.
    virtual void SetDomain(const QString& domain) = 0;
};

// A settings page that shows what its domain's files hold.
class ISettingsPage {
public:
    virtual ~ISettingsPage() = default;
    // Fills the page from the files of DOMAIN (the active domain, already
    // trimmed; never empty). Unsaved edits are dropped. The result tells
    // whether the files were read; the container does not act on it.
    virtual bool Load(const QString& domain) = 0;
    // A wheel turn that reached the domain view from outside the page (for
    // example over the navigation pane). ANGLE_DELTA as QWheelEvent gives it
    // (120 = one notch, positive = away from the user). A page that scrolls
    // moves by whole lines through WheelLineScroller (PageWheel.h); the
    // default does nothing.
    virtual void OnMouseWheel(int angleDelta) { Q_UNUSED(angleDelta); }
};

// Page 9: the read-only view of the domain's connection settings.
class IConnectionSettingsPage {
public:
    virtual ~IConnectionSettingsPage() = default;
    // Reads the active domain's connection settings into the page.
    virtual bool LoadDomainSettings() = 0;
    // Read-only page mode: the fields disabled, only "Configure" offered.
    virtual void EnterPageMode() = 0;
};

// A page that runs workers (saving, mailing, counting) implements this too:
// before its domain is removed or the program closes, the container asks it
// to stop them and waits until they have ended.
class IPageWorkers {
public:
    virtual ~IPageWorkers() = default;
    // Stops and joins every worker of the page; no result comes back afterwards.
    virtual void StopWorkers() = 0;
};

// How the container builds a page.
using PageFactory = QWidget* (*)(const ConsoleServices& services, QWidget* container);

template <typename Page>
QWidget* CreatePage(const ConsoleServices& services, QWidget* container) {
    return new Page(services, container);
}

}  // namespace ok::console
