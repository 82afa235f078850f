#pragma once

#include <QString>
#include <optional>

namespace ok {

// selectEmailsettingfile: the SMTP account of a domain, seven lines, no line
// feed after the last.
struct EmailSettingFile {
    QString m_strSmtpServer;
    QString m_strPort;            // decimal text
    QString m_strAuthentication;  // "Yes" or "No" as stored
    QString m_strUserName;
    // Line 5, in clear here; the file holds its scrambled form (as in
    // AdsSettingFile).
    QString m_strPassword;
    QString m_strSSL;  // "Yes" or "No" as stored
    QString m_strSender;

    // The console's reading: exactly "Yes" means yes, anything else no.
    bool RequiresAuthentication() const;
    bool UsesSsl() const;
    int Port() const;  // line 2 read as a decimal number

    bool operator==(const EmailSettingFile&) const = default;
};

// "EmailSetting/selectEmailsettingfile" in DOMAIN_FOLDER, every part looked up
// ignoring case.
QString EmailSettingFilePath(const QString& domainFolder);

// Line 5 scrambled.
QString EncodeEmailSettingFile(const EmailSettingFile& settings);
// Missing lines read as empty texts; the password comes back unscrambled.
EmailSettingFile DecodeEmailSettingFile(const QString& text);

std::optional<EmailSettingFile> ReadEmailSettingFile(const QString& path);
// Refuses (false, *error set, nothing written) a value holding a line break
// and a password that does not survive scrambling; writes atomically
// otherwise.
bool WriteEmailSettingFile(const QString& path, const EmailSettingFile& settings, QString* error = nullptr);

}  // namespace ok
