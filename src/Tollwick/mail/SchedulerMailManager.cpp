#include "Tollwick/mail/SchedulerMailManager.h"

#include "common/mail/ExternalMailProgram.h"
#include "common/mail/MailInputs.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "platform/Utf16LineFile.h"

namespace ok::tollwick {

namespace {

// The default body differs by one letter between the direct way and the job file.
const QString kDirectDefaultBody =
    QStringLiteral("This Mail is from Ostrik Kestrana. Please check the Attachment with this Mail.");
const QString kJobFileDefaultBody =
    QStringLiteral("This Mail is from Ostrik Kestrana. Please check the Attachment with this mail.");

}  // namespace

std::mutex& MailSendLock()
{
    static std::mutex lock;
    return lock;
}

int CChilyMailManager::SendMail()
{
    std::lock_guard<std::mutex> lock(MailSendLock());
    m_strLastError.clear();
    QString error;
    if (!mail::CheckMailInputs(m_strSender, mail::SplitAddressList(m_strRecipients), m_arrAttachments, &error)) {
        m_strLastError = error;
        return -1;
    }
    if (SendWithKit() != 0) return 0;
    if (SendThroughQuillary(&error)) return 0;
    // Both ways' reasons: the direct one's and the mail program's own words.
    if (m_strLastError.isEmpty())
        m_strLastError = error;
    else if (!error.isEmpty())
        m_strLastError += QStringLiteral(" Then through the mail program: ") + error;
    return -1;
}

unsigned char CChilyMailManager::SendWithKit()
{
    mail::MailMessageSpec spec;
    spec.sender = m_strSender;
    spec.to = mail::SplitAddressList(m_strRecipients);
    spec.subject = m_strSubject;
    spec.body = m_strBodyText.isEmpty() ? m_strBodyPrefix + kDirectDefaultBody : m_strBodyText;
    spec.htmlBody = true;
    spec.attachments = m_arrAttachments;

    m_composedMessage.clear();
    if (!mail::BuildMimeMessage(spec, &m_composedMessage, &m_strLastError)) return 0;
    const mail::SmtpAccount account{m_strSmtpServer, m_nPort, m_bAuthentication != 0, m_strUserName, m_strPassword};
    return mail::SmtpSendWithStartTlsFallback(account, m_bSSL != 0, m_strSender, spec.to, m_composedMessage,
                                              &m_strLastError)
               ? 1
               : 0;
}

bool CChilyMailManager::SendThroughQuillary(QString* error)
{
    mail::MailJob job = JobForProgram(m_strSubject);
    job.body = m_strBodyText.isEmpty() ? m_strBodyPrefix + kJobFileDefaultBody : m_strBodyText;
    job.attachments = m_arrAttachments;
    if (!mail::JobFieldsAreSingleLines(job, error)) return false;
    return mail::SendThroughExternalProgram(QString::fromLatin1(mail::kSchedulerJobFileName),
                                            Utf16LineFile::Encode(mail::SchedulerJobFileText(job)),
                                            {QStringLiteral("SCH"), QString()}, error,
                                            /*captureErrorOutput=*/true);
}

}  // namespace ok::tollwick
