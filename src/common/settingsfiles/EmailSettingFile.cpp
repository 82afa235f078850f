#include "common/settingsfiles/EmailSettingFile.h"

#include "common/settingsfiles/PasswordScrambler.h"
#include "common/settingsfiles/SettingsLines.h"
#include "common/settingsfiles/SettingsPaths.h"
#include "platform/DecimalText.h"
#include "platform/Utf16LineFile.h"

namespace ok {

namespace {

settingsfiles::BuiltFile BuildFile(const EmailSettingFile& s)
{
    settingsfiles::BuiltFile file;
    auto& lines = file.lines;
    lines.Add(s.m_strSmtpServer, "SMTP server");
    lines.Add(s.m_strPort, "SMTP port");
    lines.Add(s.m_strAuthentication, "authentication switch");
    lines.Add(s.m_strUserName, "user name");
    lines.AddPassword(s.m_strPassword);
    lines.Add(s.m_strSSL, "SSL switch");
    lines.Add(s.m_strSender, "sender address");
    return file;
}

}  // namespace

bool EmailSettingFile::RequiresAuthentication() const { return m_strAuthentication == QLatin1String("Yes"); }

bool EmailSettingFile::UsesSsl() const { return m_strSSL == QLatin1String("Yes"); }

int EmailSettingFile::Port() const { return ReadDecimalInt(m_strPort); }

QString EmailSettingFilePath(const QString& domainFolder)
{
    return settingsfiles::FileInDomain(domainFolder, QStringLiteral("EmailSetting"),
                                       QStringLiteral("selectEmailsettingfile"));
}

QString EncodeEmailSettingFile(const EmailSettingFile& settings)
{
    return settingsfiles::JoinFile(BuildFile(settings));
}

EmailSettingFile DecodeEmailSettingFile(const QString& text)
{
    Utf16LineReader reader(text);
    EmailSettingFile s;
    s.m_strSmtpServer = reader.ReadLine();
    s.m_strPort = reader.ReadLine();
    s.m_strAuthentication = reader.ReadLine();
    s.m_strUserName = reader.ReadLine();
    s.m_strPassword = UnscramblePassword(reader.ReadLine());
    s.m_strSSL = reader.ReadLine();
    s.m_strSender = reader.ReadLine();
    return s;
}

std::optional<EmailSettingFile> ReadEmailSettingFile(const QString& path)
{
    return settingsfiles::ReadWith(path, DecodeEmailSettingFile);
}

bool WriteEmailSettingFile(const QString& path, const EmailSettingFile& settings, QString* error)
{
    return settingsfiles::WriteFile(path, BuildFile(settings), error);
}

}  // namespace ok
