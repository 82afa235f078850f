/*
 * Answers which domain and which settings folder are meant by asking the tab control anew at each
 * call. Tabs picks the tab control, NameIn and FolderIn read its active tab, and the folder
 * lookups build on both. TabFolderOf tries the active tab first, DomainFolderOf falls back to a
 * search by name, and the existence check and the settings reader start from that result.
 */
#include "OstrikKestrana/core/ActiveDomain.h"

#include "OstrikKestrana/core/ConsoleServices.h"
#include "OstrikKestrana/core/SharedFrame.h"
#include "common/domaintree/DomainSettingsTree.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"

#include <QFileInfo>

namespace ok::console {

ActiveDomain::ActiveDomain(QObject* parent) : QObject(parent) {}

QString ActiveDomain::NameIn(const DomainTabsSeam* tabs)
{
    if (tabs == nullptr) return {};
    const int index = tabs->GetActiveTab();
    if (index < 0) return {};
    return tabs->GetTabLabel(index).trimmed();
}

QString ActiveDomain::FolderIn(const DomainTabsSeam* tabs)
{
    if (tabs == nullptr) return {};
    const int index = tabs->GetActiveTab();
    return index < 0 ? QString() : tabs->GetTabFolder(index);
}

const DomainTabsSeam* ActiveDomain::Tabs() const
{
    if (m_tabs != nullptr) return m_tabs;
    // The frame is looked up each time and its tab control is not stored, so no pointer outlives
    // them here; without a frame every answer is empty.
    const SharedFrame* frame = SharedFrameOfApplication();
    return frame != nullptr ? frame->DomainTabs() : nullptr;
}

QString ActiveDomain::Name() const { return NameIn(Tabs()); }

QString ActiveDomain::Folder() const { return FolderIn(Tabs()); }

QString ActiveDomain::TabFolderOf(const QString& dataRoot, const QString& domain) const
{
    const QString name = domain.trimmed();
    const DomainTabsSeam* tabs = Tabs();
    if (tabs == nullptr || name.isEmpty()) return {};
    const QString folder = FolderIn(tabs);
    if (folder.isEmpty() || !IsSafePathComponent(folder)) return {};
    // With the active tab labelled "Sales", the domain " SALES " matches and gets that tab's own
    // folder; "Lab" gets an empty result, which sends DomainFolderOf to the search by name.
    if (NameIn(tabs).compare(name, Qt::CaseInsensitive) != 0) return {};
    return JoinPath(InfoFolderPath(dataRoot), folder);
}

QString ActiveDomain::DomainFolderOf(const QString& dataRoot, const QString& domain) const
{
    const QString tabFolder = TabFolderOf(dataRoot, domain);
    return tabFolder.isEmpty() ? DomainSettingsFolder(dataRoot, domain.trimmed()) : tabFolder;
}

QString ActiveDomain::ExistingDomainFolderOf(const QString& dataRoot, const QString& domain) const
{
    if (domain.trimmed().isEmpty()) return {};
    const QString folder = DomainFolderOf(dataRoot, domain);
    // A plain file of that name does not count as a domain folder.
    return QFileInfo(folder).isDir() ? folder : QString();
}

bool ActiveDomain::ReadDomainSettingsOf(const QString& dataRoot, const QString& domain, QString* domainName,
                                        QString* user, QString* password, QString* server) const
{
    return ReadDomainSettingsInFolder(DomainFolderOf(dataRoot, domain), domainName, user, password, server);
}

ActiveDomain& ActiveDomainOf(const ConsoleServices& services)
{
    // One object shared by all callers whose services name none; it lasts until the program ends,
    // so the reference may be kept.
    static ActiveDomain program;
    return services.activeDomain != nullptr ? *services.activeDomain : program;
}

}  // namespace ok::console
