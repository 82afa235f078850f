/*
 * Binds the four connection settings of a domain to one table of lines, kFormat, which the
 * encoding, decoding, reading and writing functions all hand to the shared settingsfiles code, so
 * the layout is defined in a single place.
 */
#include "common/settingsfiles/AdsSettingFile.h"

#include "common/settingsfiles/SettingsFormat.h"
#include "common/settingsfiles/DomainFolderNames.h"
#include "common/settingsfiles/SettingsPaths.h"

namespace ok {

namespace {

using S = DomainConnectionSettings;
using settingsfiles::PasswordLine;
using settingsfiles::TextLine;

QString UpperCased(const QString& text) { return text.toUpper(); }

// The order of the entries is the order of the lines in the file; moving one would make existing
// files read into the wrong fields. PasswordLine keeps the password apart from the plain text
// lines.
constexpr settingsfiles::FormatLine<S> kLines[] = {
    TextLine(&S::domain, "domain name", UpperCased),
    TextLine(&S::user, "user name"),
    PasswordLine(&S::password),
    TextLine(&S::server, "server"),
};
constexpr settingsfiles::FileFormat<S> kFormat{kLines};

}  // namespace

QString AdsSettingFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, DomainFolderNames::AdsSetting(), QStringLiteral("AdsSettingFile"));
}

QString EncodeAdsSettingFile(const DomainConnectionSettings& settings)
{
    return settingsfiles::Encode(kFormat, settings);
}

DomainConnectionSettings DecodeAdsSettingFile(const QString& text) { return settingsfiles::Decode(kFormat, text); }

std::optional<DomainConnectionSettings> ReadAdsSettingFile(const QString& path)
{
    return settingsfiles::Read(kFormat, path);
}

bool WriteAdsSettingFile(const QString& path, const DomainConnectionSettings& settings, QString* error)
{
    return settingsfiles::Write(kFormat, path, settings, error);
}

}  // namespace ok
