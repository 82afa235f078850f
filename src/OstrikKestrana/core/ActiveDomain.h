#pragma once

// The domain the administrator works on: the active tab of the main view's
// domain tab control. Every call applies the rule afresh (the tab control,
// its active tab, that tab's label trimmed, and the tab's own folder) and
// keeps nothing, so no page ever sees a domain that an earlier tab left
// behind. Pages reach the one object through ConsoleServices
// (ActiveDomainOf); the tab control tells it when the active tab changed and
// it passes that on as changed().

#include <QObject>
#include <QString>

namespace ok::console {

class DomainTabsSeam;
struct ConsoleServices;

class ActiveDomain : public QObject {
    Q_OBJECT
public:
    explicit ActiveDomain(QObject* parent = nullptr);

    // The tab control read at every call. Null (the program's case): the
    // tab control of the application's main frame, found afresh each time.
    void ReadTabsOf(const DomainTabsSeam* tabs) { m_tabs = tabs; }

    // The active tab's label, trimmed; empty without a tab control or a tab.
    QString Name() const;
    // The name of the folder under info/ the active tab stands for; empty
    // without one, or when the tab does not know it.
    QString Folder() const;

    // The settings folder <data root>/info/<folder> of DOMAIN (a domain name
    // or a tab label, trimmed). Two folders can differ only in case and their
    // tabs then show one label: for the active tab's domain (compared
    // ignoring case) it is that tab's own folder, else the folder found
    // ignoring case (the name as given when none).
    QString DomainFolderOf(const QString& dataRoot, const QString& domain) const;
    // Only the first case: the active tab's own folder, empty otherwise.
    QString TabFolderOf(const QString& dataRoot, const QString& domain) const;
    // DomainFolderOf when that folder exists, else empty (also for an empty DOMAIN).
    QString ExistingDomainFolderOf(const QString& dataRoot, const QString& domain) const;
    // The connection settings from DomainFolderOf; false, and the outputs
    // untouched, when its AdsSettingFile cannot be read.
    bool ReadDomainSettingsOf(const QString& dataRoot, const QString& domain, QString* domainName, QString* user,
                              QString* password, QString* server) const;

    // The tab control calls this after the active tab changed.
    void NotifyChanged() { emit changed(); }

    // The rule itself, over one tab control (null: empty).
    static QString NameIn(const DomainTabsSeam* tabs);
    static QString FolderIn(const DomainTabsSeam* tabs);

signals:
    void changed();

private:
    const DomainTabsSeam* Tabs() const;

    const DomainTabsSeam* m_tabs = nullptr;
};

// The services' active domain; without one, an object that reads the
// application's main frame like the program's.
ActiveDomain& ActiveDomainOf(const ConsoleServices& services);

}  // namespace ok::console
