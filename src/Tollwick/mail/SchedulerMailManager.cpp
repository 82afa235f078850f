#include "Tollwick/mail/SchedulerMailManager.h"

#include "common/mail/ExternalMailProgram.h"
#include "common/mail/MailInputs.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "platform/Utf16LineFile.h"

#include <algorithm>
#include <utility>

namespace ok::tollwick {

namespace {

// The default body differs by one letter between the direct way and the job file.
const QString kDirectDefaultBody = ok::mail::AttachmentMailBodyText();
const QString kJobFileDefaultBody =
    QStringLiteral("This Mail is from Ostrik Kestrana. Please check the Attachment with this mail.");
// A mail whose text is lost must not go out with the default text in its place.
const QString kBodyNotTakenBack =
    QStringLiteral("The mail's text could not be taken back from the composed message; it is not sent.");

// The one line the journal gets for a mail both ways failed to send: the
// direct way's reason, then the mail program's own words; but where no TLS
// session with the server came about and the mail program met the same (it
// sends through the same core, so it always does), only that it failed the
// same way; then, once, how to mend the TLS session.
QString BothWaysFailed(const QString& direct, const QString& program)
{
    const qsizetype lineEnd = direct.indexOf(QLatin1Char('\n'));
    const QString reason = direct.left(lineEnd);
    const QString advice =
        lineEnd < 0 ? QString() : direct.mid(lineEnd + 1).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const auto sentence = [](const QString& text) {
        return text.isEmpty() || text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
    };
    QString text = reason.isEmpty() ? program : reason;
    if (!reason.isEmpty() && !program.isEmpty())
        text = sentence(text) + (!advice.isEmpty() && program.contains(reason)
                                     ? QStringLiteral(" The mail program, tried next, failed the same way.")
                                     : QStringLiteral(" Then through the mail program: ") + program);
    return advice.isEmpty() ? text : sentence(text) + QLatin1Char(' ') + advice;
}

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
    m_bNoAnswerInTime = false;
    QString error;
    if (!mail::CheckMailInputs(m_strSender, mail::SplitAddressList(m_strRecipients), m_arrAttachments, &error)) {
        m_strLastError = error;
        return -1;
    }
    if (!TakeBodyBack()) {
        m_strLastError = kBodyNotTakenBack;
        return -1;
    }
    if (SendWithKit() != 0) return 0;
    const bool directNoAnswer = m_bNoAnswerInTime;
    error.clear();
    bool programNoAnswer = false;
    if (SendThroughQuillary(&error, &programNoAnswer)) return 0;
    m_bNoAnswerInTime = directNoAnswer && programNoAnswer;
    m_strLastError = BothWaysFailed(m_strLastError, error);
    return -1;
}

unsigned char CChilyMailManager::SendWithKit()
{
    mail::MailMessageSpec spec;
    spec.sender = m_strSender;
    spec.to = mail::SplitAddressList(m_strRecipients);
    spec.subject = m_strSubject;
    spec.htmlBody = true;
    spec.attachments = m_arrAttachments;

    if (!TakeBodyBack()) {
        m_strLastError = kBodyNotTakenBack;
        return 0;
    }
    m_composedMessage.clear();
    bool composed = false;
    if (!HoldsBody()) {
        spec.body = m_strBodyPrefix + kDirectDefaultBody;
        composed = mail::BuildMimeMessage(spec, &m_composedMessage, &m_strLastError);
    } else {
        // The body moves into the message: a long report is not kept beside it.
        m_bodyInMessageIsUtf8 = !m_bodyUtf8.isEmpty();
        const qsizetype length = m_bodyInMessageIsUtf8 ? m_bodyUtf8.size() : m_strBodyText.size();
        if (m_bodyInMessageIsUtf8)
            spec.bodyUtf8 = std::exchange(m_bodyUtf8, {});
        else
            spec.body = std::exchange(m_strBodyText, {});
        composed = mail::BuildMimeMessageReleasingBody(spec, &m_composedMessage, &m_strLastError);
        const bool released = m_bodyInMessageIsUtf8 ? spec.bodyUtf8.isNull() : spec.body.isNull();
        if (released && composed)
            m_bodyInMessageLength = length;
        else if (m_bodyInMessageIsUtf8)
            m_bodyUtf8 = std::move(spec.bodyUtf8);
        else
            m_strBodyText = std::move(spec.body);
    }
    if (!composed) return 0;
    const mail::SmtpAccount account{m_strSmtpServer, m_nPort, m_bAuthentication != 0, m_strUserName, m_strPassword};
    return mail::SmtpSendWithStartTlsFallback(account, m_bSSL != 0, m_strSender, spec.to, m_composedMessage,
                                              &m_strLastError, &m_bNoAnswerInTime)
               ? 1
               : 0;
}

bool CChilyMailManager::TakeBodyBack()
{
    if (m_bodyInMessageLength < 0) return true;  // the job holds its text
    bool ok = false;
    QByteArray utf8;
    QString text;
    if (m_bodyInMessageIsUtf8)
        utf8 = mail::ComposedUtf8Body(m_composedMessage, m_bodyInMessageLength, &ok);
    else
        text = mail::ComposedTextBody(m_composedMessage, m_bodyInMessageLength, &ok);
    // Not taken back: the job keeps saying so at every send (an empty text
    // here would read as a mail of attachments, with the default text).
    if (!ok) return false;
    if (m_bodyInMessageIsUtf8)
        m_bodyUtf8 = std::move(utf8);
    else
        m_strBodyText = std::move(text);
    m_bodyInMessageLength = -1;
    return true;
}

bool CChilyMailManager::SendThroughQuillary(QString* error, bool* noAnswerInTime)
{
    mail::MailJob job = JobForProgram(m_strSubject);
    if (m_bodyInMessageLength >= 0) {
        // Made only now that it is needed: from the message the server did not take.
        bool ok = false;
        job.body = m_bodyInMessageIsUtf8
                       ? QString::fromUtf8(mail::ComposedUtf8Body(m_composedMessage, m_bodyInMessageLength, &ok))
                       : mail::ComposedTextBody(m_composedMessage, m_bodyInMessageLength, &ok);
        if (!ok) {
            *error = kBodyNotTakenBack;
            return false;
        }
    } else if (!m_bodyUtf8.isEmpty()) {
        job.body = QString::fromUtf8(m_bodyUtf8);
    } else {
        job.body = m_strBodyText.isEmpty() ? m_strBodyPrefix + kJobFileDefaultBody : m_strBodyText;
    }
    job.attachments = m_arrAttachments;
    if (!mail::JobFieldsAreSingleLines(job, error)) return false;
    const bool withFiles = std::any_of(job.attachments.begin(), job.attachments.end(),
                                       [](const QString& path) { return !path.isEmpty(); });
    return mail::SendThroughExternalProgram(
        QString::fromLatin1(mail::kSchedulerJobFileName), Utf16LineFile::Encode(mail::SchedulerJobFileText(job)),
        {QStringLiteral("SCH"), QString()}, withFiles ? m_strAttachmentFolder : QString(), error,
        /*captureErrorOutput=*/true, noAnswerInTime);
}

}  // namespace ok::tollwick
