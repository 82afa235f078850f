// Sends N reminder-sized mails the way the daily alert run sends its reminders
// (DispatchMail, kind "Users", STARTTLS with a login) to a local SMTP server
// and prints the rate.
//   mail_send_bench <port> <n> [each|ledger]
// Without "each" the mails share one connection, as in the alert run; with it
// every mail opens its own. With "ledger" they share one connection and each
// goes through the alert run's mail ledger as a reminder does: looked up
// before the send, entered after the server's acceptance. The login comes from OK_BENCH_SMTP_USER and
// OK_BENCH_SMTP_PASSWORD, the server's CA from OSTRIK_SMTP_CA_FILE.
#include "Tollwick/MailLedger.h"
#include "Tollwick/mail/MailDispatcher.h"
#include "common/mail/SmtpCore.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

QString ReminderBody(int i)
{
    QString body = QStringLiteral(
                       "<html><body><p>Dear user%1,</p><p>Your password will expire in 7 days, "
                       "on 12/24/2026 09:00:00. Please change it before then.</p><table border=1>")
                       .arg(i);
    for (int row = 0; row < 12; ++row)
        body +=
            QStringLiteral("<tr><td>user%1</td><td>CN=user%1,OU=Staff,DC=oktest,DC=lan</td><td>12/24/2026</td></tr>")
                .arg(i);
    return body + QStringLiteral("</table><p>Ostrik Kestrana</p></body></html>");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <port> <n> [each|ledger]\n", argv[0]);
        return 2;
    }
    const QString port = QString::fromLocal8Bit(argv[1]);
    const int n = std::atoi(argv[2]);
    const bool each = argc > 3 && std::strcmp(argv[3], "each") == 0;
    const bool withLedger = argc > 3 && std::strcmp(argv[3], "ledger") == 0;
    const QString user = qEnvironmentVariable("OK_BENCH_SMTP_USER");
    const QString password = qEnvironmentVariable("OK_BENCH_SMTP_PASSWORD");
    QTemporaryDir scratch;

    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    {
        std::optional<ok::mail::SmtpConnectionReuse> oneConnection;
        if (!each) oneConnection.emplace();
        std::optional<ok::tollwick::MailLedger> ledger;
        if (withLedger) {
            ledger.emplace(scratch.path(), QStringLiteral("OKTEST"), QDate::currentDate());
            if (!ledger->IsOpen()) {
                std::fprintf(stderr, "%s\n", qPrintable(ledger->Error()));
                return 1;
            }
        }
        ok::tollwick::OutgoingMail mail;
        mail.account = {qEnvironmentVariable("OK_BENCH_SMTP_HOST", QStringLiteral("127.0.0.1")),
                        port.toInt(),
                        true,
                        user,
                        password,
                        false,
                        QStringLiteral("tollwick@oktest.lan")};
        mail.subject = QStringLiteral("Password Expiry Notification");
        mail.kind = QStringLiteral("Users");
        const ok::tollwick::MailPlaces places{scratch.path(), scratch.path()};
        for (int i = 0; i < n; ++i) {
            const ok::tollwick::LedgerKey key{QStringLiteral("Users"),
                                              QStringLiteral("CN=user%1,OU=Staff,DC=oktest,DC=lan").arg(i), 1};
            if (ledger && ledger->WasSent(key)) continue;
            mail.body = ReminderBody(i);
            mail.to = QStringLiteral("user%1@oktest.lan").arg(i);
            const bool sent = ok::tollwick::DispatchMail(mail, places);
            failed += sent ? 0 : 1;
            if (sent && ledger && !ledger->RecordSent(key)) ++failed;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("ours (%s): %d mails in %.3f s = %.1f mails/s (%d failed)\n",
                each         ? "a connection each"
                : withLedger ? "one connection, with the ledger"
                             : "one connection",
                n, seconds, n / seconds, failed);
    return failed == 0 ? 0 : 1;
}
