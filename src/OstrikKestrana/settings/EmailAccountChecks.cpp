/*
 * Converts the account editor's typed values to the stored file's strings and back, and finds the
 * first reason to refuse them. CheckEmailAccount and CheckTestRecipient judge the text exactly as
 * given, so a caller takes Trimmed() first and hands that same copy to ToFile(); otherwise what
 * was checked and what is stored could differ. An empty message means acceptance. Nothing here
 * opens a file or touches a widget.
 */
#include "OstrikKestrana/settings/EmailAccountChecks.h"

#include "common/mail/MailAccount.h"
#include "common/settingsfiles/EmailAddressRule.h"
#include "common/settingsfiles/SettingsNames.h"

namespace ok::console {

namespace {

QString YesNo(bool on) { return on ? QStringLiteral("Yes") : QStringLiteral("No"); }

}  // namespace

EmailAccountValues EmailAccountValues::Trimmed() const
{
    // Starts from a full copy, so the password and both switches pass through unchanged.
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
    // The shared mail reader settles the switches and the default port. The port's text comes from
    // STORED itself, so a stored "0025" opens as "0025" rather than as the number 25.
    const mail::MailAccount read = mail::MailAccountFrom(stored, mail::MailAccountReading::ConsoleEditor);
    EmailAccountValues v;
    v.server = read.server;
    // A stored port is shown as it is written; an empty one as the reader's default.
    v.port = stored.m_strPort.isEmpty() ? QString::number(read.port) : stored.m_strPort;
    v.authentication = read.authentication;
    v.user = read.user;
    v.password = read.password;
    v.ssl = read.ssl;
    v.sender = read.sender;
    return v;
}

FieldCheck CheckEmailAccount(const EmailAccountValues& v)
{
    // The scheduler reads the account file: nothing it could not use goes in.
    // (The password has its own, narrower rule where it is stored.)
    const std::pair<EmailAccountField, QString> texts[] = {
        {EmailAccountField::Server, ok::UnstorableTextMessage(QStringLiteral("Exchange Server Name"), v.server)},
        {EmailAccountField::Port, ok::UnstorableTextMessage(QStringLiteral("SMTP Port"), v.port)},
        {EmailAccountField::User, ok::UnstorableTextMessage(QStringLiteral("User Name"), v.user)},
        {EmailAccountField::Sender, ok::UnstorableTextMessage(QStringLiteral("Sender\u2019s Email"), v.sender)},
    };
    // These tests come before the presence checks, so an unstorable sender is reported ahead of a
    // missing server. Between two unstorable fields the array order decides.
    for (const auto& [field, message] : texts)
        if (!message.isEmpty()) return {message, field};
    if (v.server.isEmpty()) return {kEnterServerMessage, EmailAccountField::Server};
    if (v.port.isEmpty()) return {kEnterPortMessage, EmailAccountField::Port};
    // With authentication off, an empty user or password passes, though text left in the user
    // field has still been through the storable test above.
    if (v.authentication) {
        if (v.user.isEmpty()) return {kEnterUserMessage, EmailAccountField::User};
        if (v.password.isEmpty()) return {kEnterPasswordMessage, EmailAccountField::Password};
    }
    if (v.sender.isEmpty()) return {kEnterSenderMessage, EmailAccountField::Sender};
    if (!ok::CEmailAddressRecipient::IsValidEmailAddress(v.sender))
        return {kEnterValidEmailMessage, EmailAccountField::Sender};
    // The default result: no message and field None, which Passed() reads as success.
    return {};
}

QString CheckTestRecipient(const QString& recipient)
{
    // The recipient is not trimmed here, so a text of blanks gets past this test and is left to
    // the address rule.
    if (recipient.isEmpty()) return kEnterEmailMessage;
    if (!ok::CEmailAddressRecipient::IsValidEmailAddress(recipient)) return kEnterValidEmailMessage;
    return {};
}

QString CheckReportRecipients(const QString& recipients, const QString& subject)
{
    // Trimming serves this emptiness test alone; the list goes on to the address rule as typed.
    if (recipients.trimmed().isEmpty()) return kEnterEmailMessage;
    if (!ok::IsValidRecipientList(recipients)) return kEnterValidEmailMessage;
    if (!ok::IsValidSubject(subject)) return ok::kSubjectUnsafeMessage;
    return {};
}

}  // namespace ok::console
