#include "common/domaintree/DomainSettingsTree.h"

#include <QDir>
#include <QFileInfo>

#include "platform/FolderTree.h"
#include "common/domaintree/PasswordScrambler.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"

namespace ok {

QStringList DomainTreeNames::SubFolders() {
    return {AdsCheckinfo(), AdsSetting(), AlertSetting(), EmailSetting(), ScheduleSetting(), TemplateSetting()};
}

QString InfoFolderPath(const QString& dataRoot) {
    return ResolvePathIgnoringCase(dataRoot, {DomainTreeNames::InfoFolder()});
}

QString DomainSettingsFolder(const QString& dataRoot, const QString& domain) {
    return ResolvePathIgnoringCase(dataRoot, {DomainTreeNames::InfoFolder(), domain});
}

QString DomainSettingsFile(const QString& dataRoot, const QString& domain, const QString& subFolder,
                           const QString& fileName) {
    return ResolvePathIgnoringCase(dataRoot, {DomainTreeNames::InfoFolder(), domain, subFolder, fileName});
}

QString EncodeConnectionSettings(const DomainConnectionSettings& settings) {
    return Utf16LineFile::JoinLines(
        {settings.domain.toUpper(), settings.user, ScramblePassword(settings.password), settings.server}, false);
}

DomainConnectionSettings DecodeConnectionSettings(const QString& text) {
    Utf16LineReader reader(text);
    DomainConnectionSettings settings;
    settings.domain = reader.ReadLine();
    settings.user = reader.ReadLine();
    settings.password = UnscramblePassword(reader.ReadLine());
    settings.server = reader.ReadLine();
    return settings;
}

QString DefaultTemplateText(int number) {
    const QString name = QStringLiteral("SampleTemplate%1").arg(number);
    const QString columns =
        number == 1
            ? QStringLiteral("<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiredIn(days);>")
            : QStringLiteral("<COLUMN NAMES><username;DistinguishedName;mail;PasswordLastSet;PasswordExpiryDate;>");
    return Utf16LineFile::JoinLines({name, columns}, false);
}

CreateDomainOutcome CreateDomainSettingsTree(const QString& dataRoot, const DomainConnectionSettings& account) {
    const QString& d = account.domain;
    if (d.isEmpty()) {
        return {CreateDomainResult::InvalidName,
                QStringLiteral("The directory returned no domain name; the domain cannot be added.")};
    }
    if (!IsSafePathComponent(d)) {
        return {CreateDomainResult::InvalidName,
                d + QStringLiteral("\nThis domain name cannot be used as a folder name; the domain cannot be added.")};
    }
    const QString info = JoinPath(dataRoot, DomainTreeNames::InfoFolder());
    if (!MakeOwnerOnlyFolder(info)) {
        return {CreateDomainResult::WriteFailed, QStringLiteral("Cannot create the folder %1.").arg(info)};
    }
    if (!ResolveNameIgnoringCase(info, d).isEmpty()) {
        return {CreateDomainResult::AlreadyExists, d + QStringLiteral("\nDomain already exists in software.")};
    }

    const QString folder = JoinPath(info, d);
    const auto rollBack = [&](const QString& why) {
        DeleteFolderTree(folder);
        return CreateDomainOutcome{CreateDomainResult::WriteFailed, why};
    };
    if (!MakeOwnerOnlyFolder(folder)) return rollBack(QStringLiteral("Cannot create the folder %1.").arg(folder));
    for (const QString& sub : DomainTreeNames::SubFolders()) {
        const QString path = JoinPath(folder, sub);
        if (!MakeOwnerOnlyFolder(path)) return rollBack(QStringLiteral("Cannot create the folder %1.").arg(path));
    }

    struct FileToWrite {
        QString subFolder;
        QString name;
        QString text;
    };
    const FileToWrite files[] = {
        {DomainTreeNames::AdsCheckinfo(), DomainTreeNames::AdsCheckinfoFile(), QStringLiteral("1")},
        {DomainTreeNames::AdsSetting(), DomainTreeNames::AdsSettingFile(), EncodeConnectionSettings(account)},
        {DomainTreeNames::TemplateSetting(), QStringLiteral("SampleTemplate1"), DefaultTemplateText(1)},
        {DomainTreeNames::TemplateSetting(), QStringLiteral("SampleTemplate2"), DefaultTemplateText(2)},
    };
    for (const FileToWrite& file : files) {
        QString error;
        if (!Utf16LineFile::WriteText(JoinPath({folder, file.subFolder, file.name}), file.text, &error)) {
            return rollBack(error);
        }
    }
    return {CreateDomainResult::Created, QString()};
}

bool ReadActiveDomainSettings(const QString& dataRoot, const QString& activeDomain, QString* domain,
                              QString* user, QString* password, QString* server) {
    const QString name = activeDomain.trimmed();
    const auto text = Utf16LineFile::ReadText(
        DomainSettingsFile(dataRoot, name, DomainTreeNames::AdsSetting(), DomainTreeNames::AdsSettingFile()));
    if (!text) return false;
    const DomainConnectionSettings settings = DecodeConnectionSettings(*text);
    if (domain != nullptr) *domain = settings.domain;
    if (user != nullptr) *user = settings.user;
    if (password != nullptr) *password = settings.password;
    if (server != nullptr) *server = settings.server;
    return true;
}

}  // namespace ok
