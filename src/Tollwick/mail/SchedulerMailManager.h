#pragma once

#include "common/mail/MailAccountFields.h"

#include <QString>
#include <QStringList>

#include <mutex>

namespace ok::tollwick {

// One send at a time in the whole scheduler: both of its threads send mail and
// every send through the external program uses the one job file.
std::mutex& MailSendLock();

// The scheduler's mail job: the account, the addresses, the subject, the HTML
// body and any number of files to attach. SendMail holds MailSendLock for the
// whole send, the wait for the external program included.
class CChilyMailManager : public mail::MailAccountFields {
public:
    CChilyMailManager() = default;
    virtual ~CChilyMailManager() = default;

    // 0 when the mail was sent directly or by the external program, -1
    // otherwise, with m_strLastError (one line: each reason and each remedy
    // said once, see BothWaysFailed). The external program's standard error is
    // captured into m_strLastError, never passed on to the scheduler's own: the
    // scheduler reports failures at most once per domain, kind and day.
    int SendMail();
    // One direct attempt (STARTTLS, then without it when no login is sent): 1 sent, 0 not.
    unsigned char SendWithKit();

    QStringList m_arrAttachments;  // full paths, in attaching order; empty entries skipped
    QString m_strLastError;        // why the last send failed (never holds the password)
    // The last send failed every way because the server did not answer in
    // time: the direct tries by libcurl's verdict, the mail program by its exit code.
    bool m_bNoAnswerInTime = false;
    QString m_strBodyPrefix;  // put in front of the default body
    // The account, addresses (handed on unchanged) and subject are the shared fields.
    QString m_strBodyText;  // HTML; empty for a mail that only carries attachments
    // The HTML as UTF-8 in place of m_strBodyText when not empty (a long report).
    QByteArray m_bodyUtf8;
    // The last send's message in MIME form, the very bytes handed to the
    // server (empty when it could not be composed); the archive keeps these.
    QByteArray m_composedMessage;
    // The folder the report files were written to for this mail: the mail
    // program attaches nothing that does not lie in it.
    QString m_strAttachmentFolder;

private:
    // The body text is let go of once the message holds it; the job file
    // then takes it back from the message. Its length, or -1 while it is held.
    qsizetype m_bodyInMessageLength = -1;
    bool m_bodyInMessageIsUtf8 = false;  // it was m_bodyUtf8; its length in bytes
    bool HoldsBody() const { return !m_strBodyText.isEmpty() || !m_bodyUtf8.isEmpty(); }
    // A send after one that let go of the text: the text comes back from the
    // last message. False when it cannot (that message is gone or changed).
    bool TakeBodyBack();
    bool SendThroughQuillary(QString* error, bool* noAnswerInTime);
};

}  // namespace ok::tollwick
