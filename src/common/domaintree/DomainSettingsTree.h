#pragma once

#include "common/settingsfiles/AdsSettingFile.h"
#include "common/settingsfiles/DomainFolderNames.h"
#include "common/settingsfiles/TemplateSettingFile.h"

#include <QString>
#include <QStringList>

namespace ok {

// The per-domain settings tree under <data root>/info/<domain>/ that the
// console writes and the scheduler reads.

// Folder and file names of the tree.
struct DomainTreeNames : DomainFolderNames {
    static QString InfoFolder() { return QStringLiteral("info"); }
    static QStringList SubFolders();  // in creation order
};

// <data root>/info
QString InfoFolderPath(const QString& dataRoot);
// <data root>/info/<domain>, the domain folder found ignoring case (the name as
// given when there is none).
QString DomainSettingsFolder(const QString& dataRoot, const QString& domain);
// The files of a domain's tree are found through their codecs' path helpers
// (AdsSettingFilePath, NotifierSwitchFilePath, NotificationFilePath, ...).

enum class CreateDomainResult {
    Created,
    AlreadyExists,    // nothing created; message: D + "\nDomain already exists in software."
    InvalidName,      // the name cannot be a folder name; nothing created
    InvalidPassword,  // the password does not survive scrambling; nothing created
    WriteFailed,      // a folder or file could not be written; what was created is removed again
};

struct CreateDomainOutcome {
    CreateDomainResult result = CreateDomainResult::WriteFailed;
    QString message;  // for the message box; empty when created
};

// Creates <data root>/info/<D>/ with its six sub-folders, AdsCheckinfofile "1",
// AdsSettingFile and the two default templates. D must be one safe path
// component and the password must survive scrambling; an existing folder of
// the same name in any case is refused.
CreateDomainOutcome CreateDomainSettingsTree(const QString& dataRoot, const DomainConnectionSettings& account);

// The two templates written with every new domain.
TemplateSettingFile DefaultTemplate(int number);  // 1 or 2

// Reads the connection settings of ACTIVE_DOMAIN (a tab label or a domain
// name; trimmed) from <data root>/info/<domain>/AdsSetting/AdsSettingFile,
// names found ignoring case. False, and the outputs untouched, when the file
// cannot be opened.
bool ReadActiveDomainSettings(const QString& dataRoot, const QString& activeDomain, QString* domain, QString* user,
                              QString* password, QString* server);
// The same from the domain folder DOMAIN_FOLDER itself.
bool ReadDomainSettingsInFolder(const QString& domainFolder, QString* domain, QString* user, QString* password,
                                QString* server);

}  // namespace ok
