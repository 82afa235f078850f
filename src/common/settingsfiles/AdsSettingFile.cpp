#include "common/settingsfiles/AdsSettingFile.h"

#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/SettingsLines.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {

settingsfiles::BuiltFile BuildFile(const DomainConnectionSettings& s)
{
    settingsfiles::BuiltFile file;
    auto& lines = file.lines;
    lines.Add(s.domain.toUpper(), "domain name");
    lines.Add(s.user, "user name");
    lines.AddPassword(s.password);
    lines.Add(s.server, "server");
    return file;
}

}  // namespace

QString AdsSettingFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, QStringLiteral("AdsSetting"), QStringLiteral("AdsSettingFile"));
}

QString EncodeAdsSettingFile(const DomainConnectionSettings& settings)
{
    return settingsfiles::JoinFile(BuildFile(settings));
}

DomainConnectionSettings DecodeAdsSettingFile(const QString& text)
{
    Utf16LineReader reader(text);
    DomainConnectionSettings s;
    s.domain = reader.ReadLine();
    s.user = reader.ReadLine();
    s.password = UnscramblePassword(reader.ReadLine());
    s.server = reader.ReadLine();
    return s;
}

std::optional<DomainConnectionSettings> ReadAdsSettingFile(const QString& path)
{
    return settingsfiles::ReadWith(path, DecodeAdsSettingFile);
}

bool WriteAdsSettingFile(const QString& path, const DomainConnectionSettings& settings, QString* error)
{
    return settingsfiles::WriteFile(path, BuildFile(settings), error);
}

}  // namespace ok
