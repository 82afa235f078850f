#pragma once

// The base of the settings dialogs: modal runs go through the dialog runner,
// Esc never closes them (Cancel and the close box do), and the domain they
// work on is the active domain, fetched afresh each time it is needed.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QDialog>

#include <functional>

namespace ok::console {

// Where a dialog or page learns the active domain; the default applies the
// console's one rule (the active tab's label, trimmed).
using ActiveDomainSource = std::function<QString()>;
ActiveDomainSource DefaultActiveDomainSource();

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(const ConsoleServices& services, QWidget* parent);

    // Runs the dialog modally through the console's dialog runner.
    virtual int DoModal();

    // Tests and the pages that already know the domain replace the source.
    void SetActiveDomainSource(ActiveDomainSource source) { m_activeDomain = std::move(source); }
    QString ActiveDomain() const;
    // <data root>/info/<active domain>, found ignoring case; empty without an active domain.
    QString ActiveDomainFolder() const;

    const ConsoleServices& Services() const { return m_services; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void ShowError(const QString& text);

    const ConsoleServices& m_services;

private:
    ActiveDomainSource m_activeDomain;
};

}  // namespace ok::console
