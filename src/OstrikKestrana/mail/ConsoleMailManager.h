#pragma once

#include "common/mail/MailAccountFields.h"

#include <QString>

namespace ok::console {

// The console's mail job: one mail with the account to send it through, one
// recipient list, a subject, a body choice and at most one attached file.
// SendMail tries its three ways in order and blocks until the last one tried
// has ended, so callers run it off the window thread.
class CChilyMailManager : public mail::MailAccountFields {
public:
    CChilyMailManager() = default;
    virtual ~CChilyMailManager() = default;

    // 0 when any way sent the mail, -1 when all failed; m_strLastError then
    // holds the first way's failure (a later success does not clear it).
    int SendMail();

    QString m_strLastError;
    // The account, addresses and subject are the shared fields; m_bAuthentication
    // is read only by the external program's way.
    QString m_strAttachment;  // full path; empty for none
    QString m_strBodyText;    // "" for a report mail, "[OSTRIK_TEST_MAIL]" for a test mail
    // The private folder the caller made for the attachment: the mail program
    // attaches nothing that does not lie in it.
    QString m_strAttachmentFolder;

    static constexpr char kTestMailMarker[] = "[OSTRIK_TEST_MAIL]";

protected:
    // First way: To = the first address, CC = the rest; AUTH only with a user
    // name; the SSL flag asks for TLS; without it a login still requires
    // STARTTLS, and only a mail without a login goes plain.
    bool SendDirect(QString* error);
    // Second way: every address in To; STARTTLS, then (no login only) once more without.
    bool SendWithKit(QString* error);
    // Last way: the external mail program with the job file emaildatafileforMain.
    bool SendThroughQuillary(QString* error);

private:
    bool IsTestMail() const;
    QString MailSubject() const;
    QString MailBody() const;
    bool SendThroughCore(bool splitCc, bool login, bool tryWithoutStartTls, QString* error);
};

}  // namespace ok::console
