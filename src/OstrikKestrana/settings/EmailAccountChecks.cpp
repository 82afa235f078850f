#include "OstrikKestrana/settings/EmailAccountChecks.h"

#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/SettingsNames.h"

namespace ok::console {

namespace {

QString YesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

bool SwitchFromStored(const QString& word, bool fallback)
{
    if (word == QLatin1String("Yes")) return true;
    if (word == QLatin1String("No")) return false;
    return fallback;
}

}  // namespace

EmailAccountValues EmailAccountValues::Trimmed() const
{
    EmailAccountValues t = *this;
    t.server = server.trimmed();
    t.port = port.trimmed();
    t.user = user.trimmed();
    t.sender = sender.trimmed();
    return t;
}

EmailSettingFile EmailAccountValues::ToFile() const
{
    EmailSettingFile file;
    file.m_strSmtpServer = server;
    file.m_strPort = port;
    file.m_strAuthentication = YesNo(authentication);
    file.m_strUserName = user;
    file.m_strPassword = password;
    file.m_strSSL = YesNo(ssl);
    file.m_strSender = sender;
    return file;
}

EmailAccountValues EmailAccountValues::FromStored(const EmailSettingFile& stored)
{
    EmailAccountValues v;
    v.server = stored.m_strSmtpServer;
    v.port = stored.m_strPort.isEmpty() ? QStringLiteral("25") : stored.m_strPort;
    v.authentication = SwitchFromStored(stored.m_strAuthentication, true);
    v.user = stored.m_strUserName;
    v.password = stored.m_strPassword;
    v.ssl = SwitchFromStored(stored.m_strSSL, false);
    v.sender = stored.m_strSender;
    return v;
}

FieldCheck CheckEmailAccount(const EmailAccountValues& v)
{
    if (v.server.isEmpty()) return {kEnterServerMessage, EmailAccountField::Server};
    if (v.port.isEmpty()) return {kEnterPortMessage, EmailAccountField::Port};
    if (v.authentication) {
        if (v.user.isEmpty()) return {kEnterUserMessage, EmailAccountField::User};
        if (v.password.isEmpty()) return {kEnterPasswordMessage, EmailAccountField::Password};
    }
    if (v.sender.isEmpty()) return {kEnterSenderMessage, EmailAccountField::Sender};
    if (!ok::CEmailAddressRecipient::IsValidEmailAddress(v.sender))
        return {kEnterValidEmailMessage, EmailAccountField::Sender};
    return {};
}

QString CheckTestRecipient(const QString& recipient)
{
    if (recipient.isEmpty()) return kEnterEmailMessage;
    if (!ok::CEmailAddressRecipient::IsValidEmailAddress(recipient)) return kEnterValidEmailMessage;
    return {};
}

QString CheckReportRecipients(const QString& recipients, const QString& subject)
{
    if (recipients.trimmed().isEmpty()) return kEnterEmailMessage;
    if (!ok::IsValidRecipientList(recipients)) return kEnterValidEmailMessage;
    if (!ok::IsValidSubject(subject)) return ok::kSubjectUnsafeMessage;
    return {};
}

}  // namespace ok::console
