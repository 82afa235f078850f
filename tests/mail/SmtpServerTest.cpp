// Against the real SMTP server of the test fixture: what arrives, and which way sends.
#include "MailTestSupport.h"

#include "OstrikKestrana/mail/ConsoleMailManager.h"
#include "common/mail/ExternalMailProgram.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "Tollwick/mail/SchedulerMailManager.h"
#include "common/mail/SmtpCore.h"
#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"
#include "support/Fixtures.h"

#include <QUuid>

namespace ok::test {
namespace {

// The tests share one running server, so a test finds its own mail by recipient address and never
// by position or total count. SchedulerJob fills in the server, account, sender and subject; the
// test adds recipients and whatever else it needs.
class SmtpServerTest : public MailTest {
protected:
    void SetUp() override
    {
        MailTest::SetUp();
        ASSERT_TRUE(Smtp().IsUp());
        // The STARTTLS tests need this variable to accept the fixture's certificate. It is set
        // before every test, so a test may unset it without affecting the next one.
        qputenv("OSTRIK_SMTP_CA_FILE", Smtp().caFile.toLocal8Bit());
    }
    static const SmtpFixture& Smtp() { return SmtpFixture::Get(); }
    // Every test its own recipient, as tests share the server.
    static QString Unique(const char* who)
    {
        return QLatin1String(who) + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12) +
               QStringLiteral("@example.org");
    }
    // ASSERT macros need a function returning void, so a missing mail is recorded with EXPECT and
    // an empty StoredMail is returned. The caller's own checks then fail instead of front() being
    // called on an empty list.
    StoredMail Arrived(const QString& rcpt)
    {
        const StoredMails mails = Smtp().WaitForMessages(1, 10000, rcpt);
        EXPECT_TRUE(static_cast<bool>(mails)) << rcpt.toStdString();
        return mails.empty() ? StoredMail() : mails.front();
    }
    tollwick::CChilyMailManager SchedulerJob(int port, bool auth)
    {
        tollwick::CChilyMailManager job;
        job.m_strSmtpServer = Smtp().host;
        job.m_nPort = port;
        // The user name and password are filled in even when auth is false, so the test without a
        // login also shows that this flag alone decides whether they are used.
        job.m_bAuthentication = auth ? 1 : 0;
        job.m_strUserName = Smtp().user;
        job.m_strPassword = Smtp().password;
        job.m_strSender = QStringLiteral("tollwick@example.org");
        job.m_strSubject = QStringLiteral("Kennwort läuft bald ab");
        return job;
    }
};

TEST_F(SmtpServerTest, SchedulerSendsOverStartTlsWithLoginAndAttachmentsInOrder)
{
    auto job = SchedulerJob(Smtp().starttlsPort, true);
    const QString to = Unique("admins");
    // The semicolon separates two recipients, and both must reach the envelope, hence the rcptTos
    // size of 2 below.
    job.m_strRecipients = to + QStringLiteral(";") + Unique("second");
    job.m_strBodyText = QStringLiteral("<p>Grüße</p>");
    job.m_arrAttachments = {WriteFile(QStringLiteral("test/b.csv"), "second"), WriteFile(QStringLiteral("test/Ä.pdf"), "%PDF-first")};
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    EXPECT_FALSE(FakeRan());

    const StoredMail mail = Arrived(to);
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.authUser, Smtp().user);
    EXPECT_EQ(mail.rcptTos.size(), 2);
    // Only the part of the subject from the first non-ASCII word on is encoded: "Kennwort" stays
    // readable and the encoded word starts at "läuft".
    EXPECT_TRUE(mail.raw.contains("Subject: Kennwort =?UTF-8?B?"));
    EXPECT_TRUE(mail.raw.contains("From: tollwick@example.org"));
    EXPECT_TRUE(mail.raw.contains("text/html; charset=utf-8"));
    // An ASCII file name is written as it is, while "Ä" becomes its UTF-8 bytes C3 84 in percent
    // form. indexOf gives -1 for a missing name, so requiring csv >= 0 and then pdf > csv proves
    // that both are present and in the order of m_arrAttachments.
    const qsizetype csv = mail.raw.indexOf("filename=b.csv");
    const qsizetype pdf = mail.raw.indexOf("filename*=UTF-8''%C3%84.pdf");
    ASSERT_GE(csv, 0);
    ASSERT_GT(pdf, csv);
    EXPECT_TRUE(mail.raw.contains(QByteArray("%PDF-first").toBase64()));
}

// The mail still arrives on a port without STARTTLS, because there is no login to protect. The job
// sets no body text, so the message must carry the default sentence checked below.
TEST_F(SmtpServerTest, WithoutLoginAServerWithoutStartTlsGetsTheMailOnTheRetry)
{
    auto job = SchedulerJob(Smtp().plainPort, false);
    job.m_strRecipients = Unique("user");
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    const StoredMail mail = Arrived(job.m_strRecipients);
    EXPECT_FALSE(mail.tls);
    EXPECT_TRUE(mail.authUser.isEmpty());
    EXPECT_TRUE(mail.raw.contains("This Mail is from Ostrik Kestrana. Please check the Attachment with this Mail."));
    EXPECT_FALSE(FakeRan());
}

// With a login in the account, both the fallback send and a direct send with TlsMode::None must
// fail on the port without STARTTLS. The error has to name STARTTLS as the cause but must not
// repeat the password, since callers may show or store that text.
TEST_F(SmtpServerTest, ALoginIsNeverSentWithoutTls)
{
    const QString to = Unique("nobody");
    mail::SmtpAccount account{Smtp().host, Smtp().plainPort, true, Smtp().user, Smtp().password};
    QString error;
    EXPECT_FALSE(mail::SmtpSendWithStartTlsFallback(account, false, QStringLiteral("ok@example.org"), {to},
                                                    "Subject: x\r\n\r\nx\r\n", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("STARTTLS"))) << error.toStdString();
    EXPECT_FALSE(error.contains(Smtp().password));
    EXPECT_FALSE(mail::SmtpSend(account, mail::TlsMode::None, QStringLiteral("ok@example.org"), {to}, "x\r\n", &error));
    // No waiting is needed here: both sends have already returned, so a delivered message would
    // have been accepted by now.
    EXPECT_TRUE(Smtp().Messages(to).empty());
}

TEST_F(SmtpServerTest, AnUntrustedCertificateIsRefused)
{
    // Host, port and login stay correct, so the missing CA is the only thing that can make this
    // send fail.
    qunsetenv("OSTRIK_SMTP_CA_FILE");
    mail::SmtpAccount account{Smtp().host, Smtp().starttlsPort, true, Smtp().user, Smtp().password};
    QString error;
    EXPECT_FALSE(mail::SmtpSend(account, mail::TlsMode::StartTls, QStringLiteral("ok@example.org"),
                                {Unique("x")}, "x\r\n", &error));
    EXPECT_FALSE(error.isEmpty());
}

// The first address goes to To and the remaining ones to Cc, with both ";" and "," accepted as
// separators: "first;second,third" gives To "first" and Cc "second, third", and three envelope
// recipients. The job sets no subject, so the default one is expected.
TEST_F(SmtpServerTest, ConsoleFirstWaySplitsToAndCc)
{
    console::CChilyMailManager job;
    job.m_strSmtpServer = Smtp().host;
    job.m_nPort = Smtp().plainPort;
    job.m_strSender = QStringLiteral("console@example.org");
    const QString first = Unique("first");
    const QString second = Unique("second");
    const QString third = Unique("third");
    job.m_strRecipients = first + QStringLiteral(";") + second + QStringLiteral(",") + third;
    job.m_strAttachment = WriteFile(QStringLiteral("Report.html"), "<table></table>");
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    const StoredMail mail = Arrived(first);
    EXPECT_EQ(mail.rcptTos.size(), 3);
    EXPECT_TRUE(mail.raw.contains(("To: " + first).toUtf8()));
    EXPECT_TRUE(mail.raw.contains(("Cc: " + second + ", " + third).toUtf8()));
    EXPECT_TRUE(mail.raw.contains("Subject: Ostrik Kestrana Report"));
    EXPECT_TRUE(mail.raw.contains("filename=Report.html"));
    EXPECT_FALSE(FakeRan());
}

// A return of 0 does not mean that m_strLastError is empty: the message from the failed first way
// stays there after the second way has succeeded. Callers have to judge success by the return
// value.
TEST_F(SmtpServerTest, ConsoleWithLoginFallsBackToTheKitOverStartTls)
{
    console::CChilyMailManager job;
    job.m_strSmtpServer = Smtp().host;
    job.m_nPort = Smtp().starttlsPort;
    job.m_strUserName = Smtp().user;
    job.m_strPassword = Smtp().password;
    job.m_strSender = QStringLiteral("console@example.org");
    job.m_strRecipients = Unique("test") + QStringLiteral(";") + Unique("copy");
    // This marker is not sent as it stands; the mail must contain the full test sentence checked
    // below.
    job.m_strBodyText = QStringLiteral("[OSTRIK_TEST_MAIL]");
    job.m_strSubject = QStringLiteral("Kestrana");
    // SSL off: the first way will not send the login over a plain connection; the kit uses STARTTLS.
    ASSERT_EQ(job.SendMail(), 0);
    EXPECT_TRUE(job.m_strLastError.contains(QStringLiteral("without TLS"))) << job.m_strLastError.toStdString();
    // Unique made the addresses inline, so the first one is recovered by splitting the recipient
    // string again.
    const StoredMail mail = Arrived(mail::SplitAddressList(job.m_strRecipients)[0]);
    EXPECT_TRUE(mail.tls);
    EXPECT_TRUE(mail.raw.contains("This is a test mail to check the connection with SMTP server."));
    EXPECT_FALSE(mail.raw.contains("Cc:"));  // the kit puts every address in To
    EXPECT_FALSE(FakeRan());
}

// The two managers report a refusing server differently. The scheduler's returns 0 after the
// external program has run, while the console's returns -1 and keeps the server's 550 reply in
// m_strLastError.
TEST_F(SmtpServerTest, ARefusingServerLeadsToTheExternalProgram)
{
    auto job = SchedulerJob(Smtp().refusingPort, false);
    job.m_strRecipients = Unique("refused");
    EXPECT_EQ(job.SendMail(), 0);
    EXPECT_TRUE(FakeRan());

    SetFakeExitCode(0);
    console::CChilyMailManager console;
    console.m_strSmtpServer = Smtp().host;
    console.m_nPort = Smtp().refusingPort;
    console.m_strSender = QStringLiteral("console@example.org");
    console.m_strRecipients = Unique("refused");
    EXPECT_EQ(console.SendMail(), -1);
    EXPECT_TRUE(console.m_strLastError.contains(QStringLiteral("550"))) << console.m_strLastError.toStdString();
}

// The real Quillary from the program folder, with each job-file layout.
TEST_F(SmtpServerTest, QuillarySendsBothJobLayouts)
{
    // The program is started from the folder set here, so OK_PROGRAM_DIR must name the one that
    // contains it.
    SetProgramFolderOverride(qEnvironmentVariable("OK_PROGRAM_DIR"));
    mail::MailJob job;
    job.server = Smtp().host;
    job.port = Smtp().starttlsPort;
    job.authentication = true;
    job.userName = Smtp().user;
    job.password = Smtp().password;
    job.sender = QStringLiteral("quillary@example.org");
    job.recipients = Unique("sch");
    job.subject = QStringLiteral("Geplanter Bericht ü");
    // The line break inside the body checks that a body of several lines survives the line-based
    // job file and arrives with its CRLF intact.
    job.body = QStringLiteral("<p>one</p>\r\n<p>two</p>");
    job.attachments = {WriteFile(QStringLiteral("test/r1.csv"), "r1"), WriteFile(QStringLiteral("test/r2.pdf"), "r2")};
    QString error;
    ASSERT_TRUE(mail::SendThroughExternalProgram(QStringLiteral("emaildatafile"),
                                                 Utf16LineFile::Encode(mail::SchedulerJobFileText(job)),
                                                 {QStringLiteral("SCH"), QString()}, &error)) << error.toStdString();
    StoredMail mail = Arrived(job.recipients);
    EXPECT_TRUE(mail.tls);
    EXPECT_TRUE(mail.raw.contains("<p>one</p>\r\n<p>two</p>"));
    EXPECT_LT(mail.raw.indexOf("filename=r1.csv"), mail.raw.indexOf("filename=r2.pdf"));

    job.port = Smtp().plainPort;
    job.authentication = false;
    // A new recipient keeps Arrived from returning the mail of the first layout.
    job.recipients = Unique("main");
    job.attachments = {job.attachments[1]};
    // In the console layout the body comes from the second argument and not from job.body, which
    // still holds the HTML of the first part. The surrounding quotes are removed: the text must
    // follow the blank line after the headers directly.
    ASSERT_TRUE(mail::SendThroughExternalProgram(QStringLiteral("emaildatafileforMain"),
                                                 Utf16LineFile::Encode(mail::ConsoleJobFileText(job)),
                                                 {QStringLiteral("MAIN"), QStringLiteral("\"Plain text body\"")},
                                                 &error)) << error.toStdString();
    mail = Arrived(job.recipients);
    EXPECT_TRUE(mail.raw.contains("\r\n\r\nPlain text body"));
    EXPECT_TRUE(mail.raw.contains("filename=r2.pdf"));

    // The port is the STARTTLS one again, so the login is really tried and rejected. The program's
    // exit code 2 must come back as a false result with that code in the error text.
    job.password = QStringLiteral("wrong");
    job.authentication = true;
    job.port = Smtp().starttlsPort;
    EXPECT_FALSE(mail::SendThroughExternalProgram(QStringLiteral("emaildatafileforMain"),
                                                  Utf16LineFile::Encode(mail::ConsoleJobFileText(job)),
                                                  {QStringLiteral("MAIN"), QStringLiteral("\"x\"")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("exit code 2"))) << error.toStdString();
}

}  // namespace
}  // namespace ok::test
