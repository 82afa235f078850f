#pragma once

// The base of the domain settings pages: a white page whose content scrolls
// when the page is narrower than the content, Enter and Esc never close it,
// and the domain it works on is the active domain, fetched afresh by every
// command (the loader gets it from the page container).

#include "OstrikKestrana/settings/SettingsDialog.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace ok::console {

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(const ConsoleServices& services, QWidget* parent);

    // Loads the page for DOMAIN (the page container calls it each time the
    // page is shown); false when the domain's folder was not found and the
    // page was left as it was.
    virtual bool Load(const QString& domain) = 0;

    QString ActiveDomain() const;
    // <data root>/info/<domain> when that folder exists (found ignoring case), else empty.
    QString ExistingDomainFolder(const QString& domain) const;

    const ConsoleServices& Services() const { return m_services; }

protected:
    // The page's content goes here; it scrolls when the page is smaller than
    // MINIMUM_CONTENT.
    QWidget* Content() const { return m_content; }
    void SetMinimumContentSize(const QSize& size);
    void ShowError(const QString& text);

    const ConsoleServices& m_services;

private:
    QScrollArea* m_scroll;
    QWidget* m_content;
};

}  // namespace ok::console
