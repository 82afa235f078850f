/*
 * Sends one mail by up to three ways in turn and stops at the first that succeeds. The inputs are
 * checked once, before any way runs. The first two ways build a MIME message and hand it to the
 * SMTP code; the third passes a job file's name and text to an external program. All three take
 * subject and body from the same two helpers, so they differ in addressing, TLS and transport, not
 * in wording.
 */
#include "OstrikKestrana/mail/ConsoleMailManager.h"

#include "common/mail/ExternalMailProgram.h"
#include "common/mail/MailInputs.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "platform/Utf16LineFile.h"

#include <QRegularExpression>

#include <mutex>

namespace ok::console {

namespace {

// The console has one job file name; two sends through the external program
// at once would share it.
std::mutex g_jobFileMutex;

// The first way's security: TLS as the SSL flag asks; without it a login
// still requires STARTTLS (never a plain connection), so a failure there is
// the real reason the caller is shown.
mail::TlsMode FirstWayTls(bool ssl, bool login, int port)
{
    // The port matters only with the flag set. With ssl false and login true the result is
    // StartTls on any port.
    if (ssl) return mail::TlsModeForSsl(port);
    return login ? mail::TlsMode::StartTls : mail::TlsMode::None;
}

}  // namespace

// The comparison is exact and case-sensitive, so any other text, not just an empty one, makes this
// a report mail.
bool CChilyMailManager::IsTestMail() const { return m_strBodyText == QLatin1String(kTestMailMarker); }

QString CChilyMailManager::MailSubject() const
{
    // A test mail with an empty subject keeps it empty; the default is for report mails only.
    if (!IsTestMail() && m_strSubject.isEmpty()) return QStringLiteral("Ostrik Kestrana Report");
    return m_strSubject;
}

QString CChilyMailManager::MailBody() const
{
    return IsTestMail() ? QStringLiteral("This is a test mail to check the connection with SMTP server.")
                        : ok::mail::AttachmentMailBodyText();
}

int CChilyMailManager::SendMail()
{
    QString error;
    // A refusal ends the send here with -1, before any of the three ways is tried.
    if (!mail::CheckMailInputs(m_strSender, mail::SplitAddressList(m_strRecipients), {m_strAttachment}, &error)) {
        m_strLastError = error;
        return -1;
    }
    if (SendDirect(&error)) return 0;
    m_strLastError = error;
    QString laterError;
    // Both later ways write their failure to laterError, which is dropped, so m_strLastError keeps
    // the first way's reason.
    if (SendWithKit(&laterError)) return 0;
    if (SendThroughQuillary(&laterError)) return 0;
    return -1;
}

bool CChilyMailManager::SendThroughCore(bool splitCc, bool login, bool tryWithoutStartTls, QString* error)
{
    mail::MailMessageSpec spec;
    spec.sender = m_strSender;
    const QStringList all = mail::SplitAddressList(m_strRecipients);
    if (splitCc) {
        // To is the text before the first separator, CC everything after it.
        const qsizetype cut = m_strRecipients.indexOf(QRegularExpression(QStringLiteral("[,;]")));
        // With "a;b,c" the cut is at index 1: To gets "a" and CC gets "b,c". Without a separator
        // the cut is -1 and the whole text goes to To.
        spec.to = mail::SplitAddressList(cut < 0 ? m_strRecipients : m_strRecipients.left(cut));
        if (cut >= 0) spec.cc = mail::SplitAddressList(m_strRecipients.mid(cut + 1));
    } else {
        spec.to = all;
    }
    spec.subject = MailSubject();
    spec.body = MailBody();
    if (!m_strAttachment.isEmpty()) spec.attachments << m_strAttachment;

    QByteArray message;
    if (!mail::BuildMimeMessage(spec, &message, error)) return false;
    mail::SmtpAccount account{m_strSmtpServer, m_nPort, login, m_strUserName, m_strPassword};
    // The send gets the whole list in both cases. The split into To and CC shapes only the
    // message, so CC addresses are still delivered to.
    if (tryWithoutStartTls)
        return mail::SmtpSendWithStartTlsFallback(account, m_bSSL != 0, m_strSender, all, message, error);
    return mail::SmtpSend(account, FirstWayTls(m_bSSL != 0, login, m_nPort), m_strSender, all, message, error);
}

bool CChilyMailManager::SendDirect(QString* error)
{
    return SendThroughCore(true, !m_strUserName.isEmpty(), false, error);
}

bool CChilyMailManager::SendWithKit(QString* error)
{
    return SendThroughCore(false, !m_strUserName.isEmpty(), true, error);
}

bool CChilyMailManager::SendThroughQuillary(QString* error)
{
    mail::MailJob job = JobForProgram(MailSubject());
    if (!m_strAttachment.isEmpty()) job.attachments << m_strAttachment;
    // Done before the lock is taken, so a job refused for a line break in a field does not wait
    // for another send.
    if (!mail::JobFieldsAreSingleLines(job, error)) return false;

    // The quotes are part of the argument's own text.
    const QString bodyArgument = QLatin1Char('"') + MailBody() + QLatin1Char('"');
    // Held until the external program's call has returned, because the job file's name is the same
    // for each send.
    std::lock_guard<std::mutex> lock(g_jobFileMutex);
    return mail::SendThroughExternalProgram(
        QString::fromLatin1(mail::kConsoleJobFileName), Utf16LineFile::Encode(mail::ConsoleJobFileText(job)),
        {QStringLiteral("MAIN"), bodyArgument}, m_strAttachment.isEmpty() ? QString() : m_strAttachmentFolder, error);
}

}  // namespace ok::console
