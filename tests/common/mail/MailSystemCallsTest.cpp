// What composing and sending a mail asks of the system, counted on the way to
// the C library: a run of thousands of mails does per mail only what that
// mail needs, against the real SMTP server of the test fixture.
#include "CallCounter.h"
#include "MailTestSupport.h"

#include "common/mail/MailMessage.h"
#include "common/mail/SmtpCore.h"
#include "support/Fixtures.h"

#include <QUuid>

namespace ok::test {
namespace {

mail::MailMessageSpec Reminder(const QString& to)
{
    mail::MailMessageSpec spec;
    spec.sender = QStringLiteral("tollwick@example.org");
    spec.to = {to};
    spec.subject = QStringLiteral("Password Expiry Notification");
    spec.body = QStringLiteral("<p>Hi %1, your password expires in 3 days and 4 hours.</p>").arg(to);
    spec.htmlBody = true;
    return spec;
}

QByteArray Composed(const QString& to)
{
    QByteArray message;
    EXPECT_TRUE(mail::BuildMimeMessage(Reminder(to), &message, nullptr));
    return message;
}

// Neither the system's random device (for the Message-Id) nor the name of
// the local zone file (for the Date) is looked up for every mail.
TEST(MailSystemCalls, ComposingAMailOpensNoRandomDeviceAndReadsNoZoneLink)
{
    Composed(QStringLiteral("first@example.org"));  // what is set up once per process
    {
        const CallCounter random("/dev/urandom", 0);
        for (int i = 0; i < 20; ++i) Composed(QStringLiteral("a%1@example.org").arg(i));
        EXPECT_EQ(random.Opens(), 0);
    }
    const CallCounter zone("/etc/localtime", 0);
    for (int i = 0; i < 20; ++i) Composed(QStringLiteral("b%1@example.org").arg(i));
    EXPECT_EQ(zone.LinkReads(), 0);
    EXPECT_EQ(zone.Opens(), 0);
}

// The sender's domain is turned into its ASCII form once, not for every mail
// of a run: only each recipient's is (the MIME library does it once for each
// mailbox it holds).
TEST(MailSystemCalls, MailsFromOneSenderConvertItsDomainOnce)
{
    Composed(QStringLiteral("first@example.org"));  // the sender's mailbox, once
    const CallCounter idna(nullptr, 0);
    for (int i = 0; i < 20; ++i) Composed(QStringLiteral("c%1@example.org").arg(i));
    EXPECT_EQ(idna.IdnaConversions(), 20);
}

// Mails on a kept connection take no block of the size the scheduler has the
// C library map from the system and give back at once (see
// ReturnLargeBlocksToTheSystem), which would cost two system calls and the
// block's pages for every mail.
TEST(MailSystemCalls, AMailOnAKeptConnectionTakesNoBlockTheSystemMapsForIt)
{
    const SmtpFixture& smtp = SmtpFixture::Get();
    ASSERT_TRUE(smtp.IsUp());
    qputenv("OSTRIK_SMTP_CA_FILE", smtp.caFile.toLocal8Bit());
    const mail::SmtpAccount account{smtp.host, smtp.starttlsPort, true, smtp.user, smtp.password};
    const mail::SmtpConnectionReuse keep;
    const auto send = [&](int i) {
        const QString to =
            QStringLiteral("calls%1.%2@example.org").arg(i).arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        QString error;
        EXPECT_TRUE(mail::SmtpSend(account, mail::TlsMode::StartTls, QStringLiteral("tollwick@example.org"), {to},
                                   Composed(to), &error))
            << error.toStdString();
    };
    send(0);  // the connection, its TLS session and the login
    const CallCounter blocks(nullptr, 128 * 1024);
    for (int i = 1; i <= 5; ++i) send(i);
    EXPECT_EQ(blocks.LargeBlocks(), 0);
}

}  // namespace
}  // namespace ok::test
