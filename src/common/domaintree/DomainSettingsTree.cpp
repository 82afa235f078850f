/*
 * Creates the settings folder of a new domain and reads a domain's connection settings back from
 * it. Creation first checks the name and the password, then looks for an existing folder, and only
 * after that makes the domain folder, its sub-folders and its files, in that order. From the
 * moment the domain folder is attempted, a failed step removes the whole of it again. Reading
 * finds the folder ignoring case and hands the values out through pointers that may be null.
 * Nothing is cached between calls.
 */
#include "common/domaintree/DomainSettingsTree.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FolderTree.h"
#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/NotificationFile.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"

namespace ok {
namespace {

QString CannotCreateFolderText(const QString& path) { return QStringLiteral("Cannot create the folder %1.").arg(path); }

}  // namespace

QStringList DomainTreeNames::SubFolders()
{
    return {AdsCheckinfo(), AdsSetting(), AlertSetting(), EmailSetting(), ScheduleSetting(), TemplateSetting()};
}

QString InfoFolderPath(const QString& dataRoot)
{
    return ResolvePathIgnoringCase(dataRoot, {DomainTreeNames::InfoFolder()});
}

QString DomainSettingsFolder(const QString& dataRoot, const QString& domain)
{
    return ResolvePathIgnoringCase(dataRoot, {DomainTreeNames::InfoFolder(), domain});
}

// A number other than 1 gives the second column list, which ends in the expiry date instead of the
// days left. The number also goes into the name, so 2 gives "SampleTemplate2", from which the
// caller derives the file's path.
TemplateSettingFile DefaultTemplate(int number)
{
    const QString name = QStringLiteral("SampleTemplate%1").arg(number);
    const QString columns =
        number == 1
            ? QStringLiteral("<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiredIn(days);>")
            : QStringLiteral("<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiryDate;>");
    return {name, columns};
}

CreateDomainOutcome CreateDomainSettingsTree(const QString& dataRoot, const DomainConnectionSettings& account)
{
    const QString& d = account.domain;
    if (d.isEmpty()) {
        return {CreateDomainResult::InvalidName,
                QStringLiteral("The directory returned no domain name; the domain cannot be added.")};
    }
    // The name is joined into paths below, one of which rollBack deletes with all its contents, so
    // it has to pass before a path is built from it.
    if (!IsSafePathComponent(d)) {
        return {CreateDomainResult::InvalidName,
                d + QStringLiteral("\nThis domain name cannot be used as a folder name; the domain cannot be added.")};
    }
    if (!PasswordSurvivesScrambling(account.password)) {
        return {CreateDomainResult::InvalidPassword,
                QStringLiteral("The domain cannot be added: %1.").arg(PasswordNotStorableReason())};
    }
    // This folder is shared by all domains, so a later failure leaves it in place and removes only
    // the domain's own folder.
    const QString info = JoinPath(dataRoot, DomainTreeNames::InfoFolder());
    if (!MakeOwnerOnlyFolder(info)) {
        return {CreateDomainResult::WriteFailed, CannotCreateFolderText(info)};
    }
    // With a folder "corp" present, "CORP" is refused too. This check must stay ahead of rollBack,
    // which would otherwise delete the settings of the domain that already exists.
    if (!ResolveNameIgnoringCase(info, d).isEmpty()) {
        return {CreateDomainResult::AlreadyExists, d + QStringLiteral("\nDomain already exists in software.")};
    }

    const QString folder = JoinPath(info, d);
    const auto rollBack = [&](const QString& why) {
        DeleteFolderTree(folder);
        return CreateDomainOutcome{CreateDomainResult::WriteFailed, why};
    };
    if (!MakeOwnerOnlyFolder(folder)) return rollBack(CannotCreateFolderText(folder));
    for (const QString& sub : DomainTreeNames::SubFolders()) {
        const QString path = JoinPath(folder, sub);
        if (!MakeOwnerOnlyFolder(path)) return rollBack(CannotCreateFolderText(path));
    }

    QString error;
    // The second write is skipped when the first fails, so the error text belongs to the step that
    // failed.
    if (!WriteNotifierSwitch(NotifierSwitchFilePath(folder), true, &error) ||
        !WriteAdsSettingFile(AdsSettingFilePath(folder), account, &error))
        return rollBack(error);
    for (const int number : {1, 2}) {
        const TemplateSettingFile sample = DefaultTemplate(number);
        if (!WriteTemplateSettingFile(TemplateFilePath(folder, sample.m_strTemplateName), sample, &error))
            return rollBack(error);
    }
    return {CreateDomainResult::Created, QString()};
}

bool ReadActiveDomainSettings(const QString& dataRoot, const QString& activeDomain, QString* domain, QString* user,
                              QString* password, QString* server)
{
    return ReadDomainSettingsInFolder(DomainSettingsFolder(dataRoot, activeDomain.trimmed()), domain, user, password,
                                      server);
}

bool ReadDomainSettingsInFolder(const QString& domainFolder, QString* domain, QString* user, QString* password,
                                QString* server)
{
    const std::optional<DomainConnectionSettings> read = ReadAdsSettingFile(AdsSettingFilePath(domainFolder));
    // The outputs are assigned only after the file has been read, so a failure leaves the caller's
    // values as they were.
    if (!read) return false;
    const DomainConnectionSettings& settings = *read;
    if (domain != nullptr) *domain = settings.domain;
    if (user != nullptr) *user = settings.user;
    if (password != nullptr) *password = settings.password;
    if (server != nullptr) *server = settings.server;
    return true;
}

}  // namespace ok
