#pragma once

// The base of the settings dialogs: modal runs go through the dialog runner,
// Esc neither cancels nor closes them (Cancel and the close box do), Enter
// presses the focused button (with the focus elsewhere, the default button),
// and the domain they work on is the active domain, fetched afresh each time
// it is needed (or the one their opener already fixed).

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QDialog>

#include <optional>

namespace ok::console {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(const ConsoleServices& services, QWidget* parent);

    // Runs the dialog modally through the console's dialog runner.
    virtual int DoModal();

    // An opener that already knows the domain fixes it here; otherwise the
    // dialog reads the active domain each time.
    void SetDomain(const QString& domain) { m_domain = domain; }
    QString ActiveDomain() const;
    // <data root>/info/<active domain>, found ignoring case; empty without an active domain.
    QString ActiveDomainFolder() const;

    const ConsoleServices& Services() const { return m_services; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void ShowError(const QString& text);

    const ConsoleServices& m_services;

private:
    std::optional<QString> m_domain;
};

}  // namespace ok::console
