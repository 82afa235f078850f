/*
 * Describes the SMTP account file once, as a table that binds each line to a member of
 * EmailSettingFile, and runs encoding, decoding, reading and writing through that table, so the
 * four agree on the line order and on the scrambled password. The members keep the stored text;
 * the switches and the port are interpreted only when asked for. The path is worked out separately
 * from the domain folder, and callers pass it in.
 */
#include "common/settingsfiles/EmailSettingFile.h"

#include "common/settingsfiles/SettingsFormat.h"
#include "common/settingsfiles/DomainFolderNames.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/DecimalText.h"

namespace ok {

namespace {

using S = EmailSettingFile;
using settingsfiles::PasswordLine;
using settingsfiles::TextLine;

// The position in the table is the line number in the file, so moving or inserting an entry makes
// existing files read into the wrong members.
constexpr settingsfiles::FormatLine<S> kLines[] = {
    TextLine(&S::m_strSmtpServer, "SMTP server"),
    TextLine(&S::m_strPort, "SMTP port"),
    TextLine(&S::m_strAuthentication, "authentication switch"),
    TextLine(&S::m_strUserName, "user name"),
    PasswordLine(&S::m_strPassword),
    TextLine(&S::m_strSSL, "SSL switch"),
    TextLine(&S::m_strSender, "sender address"),
};
constexpr settingsfiles::FileFormat<S> kFormat{kLines};

}  // namespace

bool EmailSettingFile::RequiresAuthentication() const { return m_strAuthentication == QLatin1String("Yes"); }

bool EmailSettingFile::UsesSsl() const { return m_strSSL == QLatin1String("Yes"); }

int EmailSettingFile::Port() const { return ReadDecimalInt(m_strPort); }

QString EmailSettingFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, DomainFolderNames::EmailSetting(),
                                       QStringLiteral("selectEmailsettingfile"));
}

QString EncodeEmailSettingFile(const EmailSettingFile& settings) { return settingsfiles::Encode(kFormat, settings); }

EmailSettingFile DecodeEmailSettingFile(const QString& text) { return settingsfiles::Decode(kFormat, text); }

std::optional<EmailSettingFile> ReadEmailSettingFile(const QString& path) { return settingsfiles::Read(kFormat, path); }

bool WriteEmailSettingFile(const QString& path, const EmailSettingFile& settings, QString* error)
{
    return settingsfiles::Write(kFormat, path, settings, error);
}

}  // namespace ok
