#pragma once

#include "common/mail/MailJobFile.h"

#include <QString>

namespace ok::mail {

// The account and address members both mail jobs share, under the names their
// callers set.
struct MailAccountFields {
    QString m_strSmtpServer;
    QString m_strSender;
    int m_nPort = 0;
    int m_bAuthentication = 0;  // 1 = the server requires authentication
    QString m_strUserName;
    QString m_strPassword;  // in clear; never shown or logged
    int m_bSSL = 0;
    QString m_strRecipients;  // one text, separated by "," or ";"
    QString m_strSubject;

    // The external program's job with these fields and SUBJECT (body and attachments left to the caller).
    MailJob JobForProgram(const QString& subject) const
    {
        MailJob job;
        job.server = m_strSmtpServer;
        job.authentication = m_bAuthentication == 1;
        job.userName = m_strUserName;
        job.password = m_strPassword;
        job.ssl = m_bSSL != 0;
        job.sender = m_strSender;
        job.recipients = m_strRecipients;
        job.port = m_nPort;
        job.subject = subject;
        return job;
    }
};

}  // namespace ok::mail
