#include "OstrikKestrana/settings/SettingsDialog.h"

#include "OstrikKestrana/shell/CMainFrame.h"
#include "common/domaintree/DomainSettingsTree.h"

#include <QKeyEvent>

namespace ok::console {

ActiveDomainSource DefaultActiveDomainSource()
{
    return [] { return ActiveDomainName(); };
}

SettingsDialog::SettingsDialog(const ConsoleServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_activeDomain(DefaultActiveDomainSource())
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

int SettingsDialog::DoModal()
{
    if (m_services.dialogs == nullptr) return exec();
    return m_services.dialogs->Run(*this);
}

QString SettingsDialog::ActiveDomain() const { return m_activeDomain ? m_activeDomain().trimmed() : QString(); }

QString SettingsDialog::ActiveDomainFolder() const
{
    const QString domain = ActiveDomain();
    if (domain.isEmpty()) return {};
    return DomainFolderOf(m_services.dataRoot, domain);
}

void SettingsDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc neither cancels nor closes these dialogs.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::ShowError(const QString& text)
{
    if (m_services.messages != nullptr) m_services.messages->Error(this, text);
}

}  // namespace ok::console
