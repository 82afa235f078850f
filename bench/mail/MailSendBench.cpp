// Sends N reminder-sized mails one by one to a local SMTP server and prints
// the rate. Modes:
//   core <port> <n> [dump folder]  the SMTP core, plain connection (and the
//                                  built messages written to the folder, for msmtp)
//   job <port> <n>                 the scheduler's mail job (STARTTLS first, then plain)
#include "common/mail/MailMessage.h"
#include "Tollwick/mail/SchedulerMailManager.h"
#include "common/mail/SmtpCore.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

QString ReminderBody(int i)
{
    QString body = QStringLiteral("<html><body><p>Dear user%1,</p><p>Your password will expire in 7 days, "
                                  "on 12/24/2026 09:00:00. Please change it before then.</p><table border=1>").arg(i);
    for (int row = 0; row < 12; ++row)
        body += QStringLiteral("<tr><td>user%1</td><td>CN=user%1,OU=Staff,DC=oktest,DC=lan</td><td>12/24/2026</td></tr>").arg(i);
    return body + QStringLiteral("</table><p>Ostrik Kestrana</p></body></html>");
}

QString Recipient(int i) { return QStringLiteral("user%1@oktest.lan").arg(i); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s core|job <port> <n> [dump folder]\n", argv[0]);
        return 2;
    }
    const bool core = std::strcmp(argv[1], "core") == 0;
    const int port = std::atoi(argv[2]);
    const int n = std::atoi(argv[3]);
    const QString dump = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    if (!dump.isEmpty()) QDir().mkpath(dump);

    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        QString error;
        if (core) {
            ok::mail::MailMessageSpec spec;
            spec.sender = QStringLiteral("tollwick@oktest.lan");
            spec.to = {Recipient(i)};
            spec.subject = QStringLiteral("Your password expires in 7 days");
            spec.body = ReminderBody(i);
            spec.htmlBody = true;
            QByteArray message;
            bool ok = ok::mail::BuildMimeMessage(spec, &message, &error);
            if (ok && !dump.isEmpty()) {
                QFile file(QStringLiteral("%1/%2.eml").arg(dump).arg(i, 5, 10, QLatin1Char('0')));
                ok = file.open(QIODevice::WriteOnly) && file.write(message) == message.size();
            }
            const ok::mail::SmtpAccount account{QStringLiteral("127.0.0.1"), port, false, {}, {}};
            ok = ok && ok::mail::SmtpSend(account, ok::mail::TlsMode::None, spec.sender, spec.to, message, &error);
            failed += ok ? 0 : 1;
        } else {
            ok::tollwick::CChilyMailManager job;
            job.m_strSmtpServer = QStringLiteral("127.0.0.1");
            job.m_nPort = port;
            job.m_strSender = QStringLiteral("tollwick@oktest.lan");
            job.m_strRecipients = Recipient(i);
            job.m_strSubject = QStringLiteral("Your password expires in 7 days");
            job.m_strBodyText = ReminderBody(i);
            failed += job.SendWithKit() == 1 ? 0 : 1;
            error = job.m_strLastError;
        }
        if (failed == 1 && !error.isEmpty()) std::fprintf(stderr, "first failure: %s\n", error.toLocal8Bit().constData());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d mails in %.3f s = %.1f mails/s (%d failed)\n", core ? "core" : "job", n, seconds,
                n / seconds, failed);
    return failed == 0 ? 0 : 1;
}
