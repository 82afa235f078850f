#pragma once

#include <QString>
#include <optional>

namespace ok {

// AdsSetting/AdsSettingFile: a domain's connection settings, four lines, no
// line feed after the last. The password is held in clear here; the file
// holds its scrambled form.
struct DomainConnectionSettings {
    QString domain;    // line 1, written upper-cased
    QString user;      // line 2
    QString password;  // line 3, in clear
    QString server;    // line 4

    bool operator==(const DomainConnectionSettings&) const = default;
};

// "AdsSetting/AdsSettingFile" in DOMAIN_FOLDER, every part looked up ignoring
// case.
QString AdsSettingFilePath(const QString& domainFolder);

// Line 1 upper-cased, the password scrambled.
QString EncodeAdsSettingFile(const DomainConnectionSettings& settings);
// Missing lines read as empty texts; the password comes back unscrambled.
DomainConnectionSettings DecodeAdsSettingFile(const QString& text);

std::optional<DomainConnectionSettings> ReadAdsSettingFile(const QString& path);
// Refuses (false, *error set, nothing written) a value holding a line break
// and a password that does not survive scrambling; writes atomically
// otherwise.
bool WriteAdsSettingFile(const QString& path, const DomainConnectionSettings& settings, QString* error = nullptr);

}  // namespace ok
