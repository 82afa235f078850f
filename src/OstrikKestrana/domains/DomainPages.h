#pragma once

// What the page container of a domain tab relies on of its pages. Every page
// is a QWidget built with the console's services and the container as its
// parent: `Page(const ConsoleServices&, QWidget* container)`. The container
// creates each once (hidden), places it under its 24-pixel caption band,
// shows one at a time, and calls nothing else on a page but the members
// below, where the page has them:
//
//   - `void SetDomain(const QString& domain)`: the dashboard (page 0). DOMAIN
//     is a domain name or a tab label (upper-cased name and five blanks); the
//     page trims it. Called only while the dashboard is the page shown.
//   - `Load(const QString& domain)`: the settings pages 6, 7, 8, called each
//     time the page is shown, after it is shown, with the active domain
//     (trimmed, never empty); unsaved edits are dropped. A result is ignored.
//   - `OnMouseWheel(int angleDelta)`: settings pages that scroll; a wheel turn
//     that reached the domain view from outside the page (120 = one notch,
//     positive = away from the user). Scroll by whole lines through
//     WheelLineScroller (PageWheel.h).
//   - `StopWorkers()`: any page with workers (saving, mailing, counting);
//     stops and joins them before the domain is removed or the program ends.
//   - `LoadDomainSettings()` and `EnterPageMode()`: the connection page (9),
//     loaded from the active domain and made read-only before it is shown.
//   - Report pages (1 to 5, 10) need none of them: the container passes them
//     no data, and hiding a page does not reset it.
//
// A page class plugs in with one line of the page table (DomainPageTable.cpp):
// PageOf<TheClass>().

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QString>
#include <QWidget>

namespace ok::console {

// How the container builds a page and reaches the members it has.
struct PageType {
    QWidget* (*create)(const ConsoleServices& services, QWidget* container) = nullptr;
    void (*setDomain)(QWidget* page, const QString& domain) = nullptr;
    void (*load)(QWidget* page, const QString& domain) = nullptr;
    void (*wheel)(QWidget* page, int angleDelta) = nullptr;
    void (*stopWorkers)(QWidget* page) = nullptr;
    void (*loadConnection)(QWidget* page) = nullptr;  // LoadDomainSettings, then EnterPageMode
};

template <typename Page>
PageType PageOf()
{
    PageType type;
    type.create = [](const ConsoleServices& services, QWidget* container) -> QWidget* {
        return new Page(services, container);
    };
    if constexpr (requires(Page & p, const QString& s) { p.SetDomain(s); }) {
        type.setDomain = [](QWidget* page, const QString& domain) { static_cast<Page*>(page)->SetDomain(domain); };
    }
    if constexpr (requires(Page & p, const QString& s) { p.Load(s); }) {
        type.load = [](QWidget* page, const QString& domain) { static_cast<Page*>(page)->Load(domain); };
    }
    if constexpr (requires(Page & p, int delta) { p.OnMouseWheel(delta); }) {
        type.wheel = [](QWidget* page, int delta) { static_cast<Page*>(page)->OnMouseWheel(delta); };
    }
    if constexpr (requires(Page & p) { p.StopWorkers(); }) {
        type.stopWorkers = [](QWidget* page) { static_cast<Page*>(page)->StopWorkers(); };
    }
    if constexpr (requires(Page & p) {
                      p.LoadDomainSettings();
                      p.EnterPageMode();
                  }) {
        type.loadConnection = [](QWidget* page) {
            static_cast<Page*>(page)->LoadDomainSettings();
            static_cast<Page*>(page)->EnterPageMode();
        };
    }
    return type;
}

}  // namespace ok::console
