/*
 * Turns the texts of an e-mail settings file into typed values. ReadMailAccount loads the file and
 * passes it to MailAccountFrom, which converts the port and the two switches by the caller's
 * reading and copies the other texts as they are.
 */
#include "common/mail/MailAccount.h"

#include "platform/DecimalText.h"

namespace ok::mail {

namespace {

bool SwitchOn(const QString& word, MailAccountReading reading, bool editorDefault)
{
    // For "yes" in lower case the scheduler gets true, while the editor matches neither word below
    // and falls back to editorDefault: authentication on, SSL off.
    if (reading == MailAccountReading::Scheduler) return word.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    if (word == QLatin1String("Yes")) return true;
    if (word == QLatin1String("No")) return false;
    return editorDefault;
}

}  // namespace

MailAccount MailAccountFrom(const EmailSettingFile& stored, MailAccountReading reading)
{
    MailAccount account;
    account.server = stored.m_strSmtpServer;
    account.port = reading == MailAccountReading::ConsoleEditor && stored.m_strPort.isEmpty()
                       ? 25
                       : ReadDecimalInt(stored.m_strPort);
    account.authentication = SwitchOn(stored.m_strAuthentication, reading, true);
    account.user = stored.m_strUserName;
    account.password = stored.m_strPassword;
    account.ssl = SwitchOn(stored.m_strSSL, reading, false);
    account.sender = stored.m_strSender;
    return account;
}

std::optional<MailAccount> ReadMailAccount(const QString& path, MailAccountReading reading)
{
    const std::optional<EmailSettingFile> stored = ReadEmailSettingFile(path);
    if (!stored) return std::nullopt;
    return MailAccountFrom(*stored, reading);
}

}  // namespace ok::mail
