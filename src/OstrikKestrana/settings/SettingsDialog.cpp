/*
 * Gives the settings dialogs their shared modal run, key handling, error box and choice of domain.
 * A domain fixed through SetDomain takes precedence over the active one for both the name and the
 * folder.
 */
#include "OstrikKestrana/settings/SettingsDialog.h"

#include "OstrikKestrana/controls/ConsoleKeys.h"
#include "OstrikKestrana/core/ActiveDomain.h"

#include <QKeyEvent>

namespace ok::console {

// Only a reference to SERVICES is kept, so it must outlive the dialog.
SettingsDialog::SettingsDialog(const ConsoleServices& services, QWidget* parent) : QDialog(parent), m_services(services)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int SettingsDialog::DoModal()
{
    if (m_services.dialogs == nullptr) return exec();
    return m_services.dialogs->Run(*this);
}

QString SettingsDialog::ActiveDomain() const
{
    // A fixed domain wins even when it is blank; the active domain is then not consulted.
    return m_domain ? m_domain->trimmed() : ActiveDomainOf(m_services).Name();
}

QString SettingsDialog::ActiveDomainFolder() const
{
    const QString domain = ActiveDomain();
    if (domain.isEmpty()) return {};
    return ActiveDomainOf(m_services).DomainFolderOf(m_services.dataRoot, domain);
}

void SettingsDialog::keyPressEvent(QKeyEvent* event)
{
    if (SwallowEscape(event)) return;
    QDialog::keyPressEvent(event);
}

void SettingsDialog::ShowError(const QString& text)
{
    if (m_services.messages != nullptr) m_services.messages->Error(this, text);
}

}  // namespace ok::console
