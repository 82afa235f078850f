/*
 * Builds the white scrolling frame that the settings pages fill, and looks up the active domain
 * and its folder for them. A derived page puts its controls into Content() and sets the minimum
 * size at which scrolling begins.
 */
#include "OstrikKestrana/settings/SettingsPage.h"

#include "OstrikKestrana/controls/PageLook.h"
#include "OstrikKestrana/core/ActiveDomain.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ok::console {

SettingsPage::SettingsPage(const ConsoleServices& services, QWidget* parent) : QWidget(parent), m_services(services)
{
    MakeWhite(this);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    // A container: Tab goes to the fields in it, which it scrolls into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the page's size but does not shrink below its minimum: with a minimum
    // width of 700, a 900 wide page stretches it and a 500 wide one scrolls.
    m_scroll->setWidgetResizable(true);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("pageContent"));
    MakeWhite(m_content);
    m_scroll->setWidget(m_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

QString SettingsPage::ActiveDomain() const { return ActiveDomainOf(m_services).Name(); }

QString SettingsPage::ExistingDomainFolder(const QString& domain) const
{
    // Callers must expect an empty result, as this lookup accepts only a folder that is already
    // there.
    return ActiveDomainOf(m_services).ExistingDomainFolderOf(m_services.dataRoot, domain);
}

void SettingsPage::SetMinimumContentSize(const QSize& size) { m_content->setMinimumSize(size); }

void SettingsPage::ShowError(const QString& text)
{
    if (m_services.messages != nullptr) m_services.messages->Error(this, text);
}

}  // namespace ok::console
