// Against the real SMTP server of the test fixture: what arrives, and which way sends.
#include "MailTestSupport.h"

#include "OstrikKestrana/mail/ConsoleMailManager.h"
#include "common/mail/ExternalMailProgram.h"
#include "Tollwick/mail/MailDispatcher.h"
#include "common/mail/MailJobFile.h"
#include "common/mail/MailMessage.h"
#include "Tollwick/mail/SchedulerMailManager.h"
#include "common/mail/SmtpCore.h"
#include "platform/Folders.h"
#include "platform/SafeFiles.h"
#include "platform/Utf16LineFile.h"
#include "support/DirectoryTrouble.h"
#include "support/Fixtures.h"
#include "support/TestFiles.h"
#include "support/TcpProxy.h"
#include "tollwick/reports/MimeParts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <memory>

#include <curl/curl.h>
#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok::test {
namespace {

// The bytes a plain SMTP server at HOST:PORT sends up to and including its
// answer to EHLO; empty when it could not be asked.
QByteArray GreetingAndEhloReply(const QString& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    if (inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1) return {};
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    const timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    QByteArray said;
    // Reads until a reply's last line (a code and a blank) has come whole.
    const auto readReply = [&]() {
        char buffer[4096];
        const qsizetype from = said.size();
        for (;;) {
            const qsizetype before = said.size() < 3 ? -1 : said.lastIndexOf("\r\n", said.size() - 3);
            const qsizetype lastLine = before < 0 ? 0 : before + 2;
            if (said.size() > from && said.endsWith("\r\n") && said.size() - lastLine >= 4 &&
                said.at(lastLine + 3) == ' ')
                return true;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            said.append(buffer, n);
        }
    };
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && readReply() &&
                    send(fd, "EHLO probe\r\n", 12, MSG_NOSIGNAL) == 12 && readReply();
    (void)send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
    close(fd);
    return ok ? said : QByteArray();
}

class SmtpServerTest : public MailTest {
protected:
    void SetUp() override
    {
        MailTest::SetUp();
        ASSERT_TRUE(Smtp().IsUp());
        qputenv("OSTRIK_SMTP_CA_FILE", Smtp().caFile.toLocal8Bit());
    }
    static const SmtpFixture& Smtp() { return SmtpFixture::Get(); }
    // Every test its own recipient, as tests share the server.
    static QString Unique(const char* who)
    {
        return QLatin1String(who) + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128).left(12) +
               QStringLiteral("@example.org");
    }
    StoredMail Arrived(const QString& rcpt)
    {
        const StoredMails mails = Smtp().WaitForMessages(1, 10000, rcpt);
        EXPECT_TRUE(static_cast<bool>(mails)) << rcpt.toStdString();
        return mails.empty() ? StoredMail() : mails.front();
    }
    // Hands JOB to the mail program in the scheduler's job-file layout, with
    // FOLDER as the one made for its files; *ERROR ends with what the program said.
    static bool SendSchedulerJobFile(const mail::MailJob& job, const QString& folder, QString* error)
    {
        return mail::SendThroughExternalProgram(QStringLiteral("emaildatafile"),
                                                Utf16LineFile::Encode(mail::SchedulerJobFileText(job)),
                                                {QStringLiteral("SCH"), QString()}, folder, error, true);
    }
    // The same in the console's layout, BODY the program's body argument.
    static bool SendConsoleJobFile(const mail::MailJob& job, const QString& body, const QString& folder, QString* error)
    {
        return mail::SendThroughExternalProgram(QStringLiteral("emaildatafileforMain"),
                                                Utf16LineFile::Encode(mail::ConsoleJobFileText(job)),
                                                {QStringLiteral("MAIN"), body}, folder, error, true);
    }
    // A job for the mail program to the server's port without TLS; recipients left to the test.
    static mail::MailJob PlainJob()
    {
        mail::MailJob job;
        job.server = Smtp().host;
        job.port = Smtp().plainPort;
        job.sender = QStringLiteral("quillary@example.org");
        job.subject = QStringLiteral("r");
        job.body = QStringLiteral("<p>r</p>");
        return job;
    }
    // The real mail program, from the build.
    static QString RealQuillary()
    {
        return JoinPath(qEnvironmentVariable("OK_PROGRAM_DIR"), QStringLiteral("Quillary"));
    }
    tollwick::CChilyMailManager SchedulerJob(int port, bool auth)
    {
        tollwick::CChilyMailManager job;
        job.m_strSmtpServer = Smtp().host;
        job.m_nPort = port;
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
    job.m_strRecipients = to + QStringLiteral(";") + Unique("second");
    job.m_strBodyText = QStringLiteral("<p>Grüße</p>");
    job.m_arrAttachments = {WriteFile(QStringLiteral("test/b.csv"), "second"),
                            WriteFile(QStringLiteral("test/Ä.pdf"), "%PDF-first")};
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    EXPECT_FALSE(FakeRan());

    const StoredMail mail = Arrived(to);
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.authUser, Smtp().user);
    EXPECT_EQ(mail.rcptTos.size(), 2);
    EXPECT_TRUE(mail.raw.contains("Subject: Kennwort =?UTF-8?B?"));
    EXPECT_TRUE(mail.raw.contains("From: tollwick@example.org"));
    EXPECT_TRUE(mail.raw.contains("text/html; charset=utf-8"));
    const qsizetype csv = mail.raw.indexOf("filename=b.csv");
    const qsizetype pdf = mail.raw.indexOf("filename*=UTF-8''%C3%84.pdf");
    ASSERT_GE(csv, 0);
    ASSERT_GT(pdf, csv);
    EXPECT_TRUE(mail.raw.contains(QByteArray("%PDF-first").toBase64()));
    // This machine's bare name is no greeting a strict server takes.
    EXPECT_EQ(mail.greeting, mail::GreetingName(mail::LocalHostName(), job.m_strSender));
    EXPECT_TRUE(mail.greeting.contains(QLatin1Char('.'))) << mail.greeting.toStdString();
}

// A long report went out once; the message that took its text over is gone
// (the archive keeps those bytes): the job sent again fails with the reason,
// and the server never gets a mail with the default "check the attachment" text.
TEST_F(SmtpServerTest, ASchedulerJobWhoseTextIsLostIsNotSentAgain)
{
    auto job = SchedulerJob(Smtp().starttlsPort, true);
    const QString to = Unique("lost");
    job.m_strRecipients = to;
    QString body = QStringLiteral("<TABLE>\r\n");
    for (int i = 0; i < 3000; ++i) body += QStringLiteral("<TR><TD>user%1</TD></TR>\r\n").arg(i);
    job.m_strBodyText = body + QStringLiteral("</TABLE>\r\n");
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    job.m_composedMessage.clear();
    EXPECT_EQ(job.SendMail(), -1);
    EXPECT_TRUE(job.m_strLastError.contains(QStringLiteral("could not be taken back")))
        << job.m_strLastError.toStdString();
    EXPECT_FALSE(FakeRan());
    const StoredMails mails = Smtp().WaitForMessages(2, 2000, to);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_FALSE(mails.front().raw.contains("Please check the Attachment"));
}

// A reminder with non-ASCII text reads the same in the delivered mail and in
// its archive copy as it was written: text that Latin-1 could hold as well as
// a Polish name that it cannot.
TEST_F(SmtpServerTest, NonAsciiBodyArrivesAndIsArchivedAsWritten)
{
    const QString bodies[] = {
        QStringLiteral("<p>Hallo Jürgen Wróbel, Grüße aus der Straße.</p>"),
        QStringLiteral("<p>Dzień dobry Łukasz Wróbel, Grüße aus der Straße.</p>\r\n<p>Jürgen</p>"),
    };
    for (const QString& body : bodies) {
        const QString to = Unique("reminder");
        const QString archiveRoot = JoinPath(DataRoot(), to);
        ASSERT_TRUE(QDir().mkpath(archiveRoot));
        tollwick::OutgoingMail mail;
        mail.account = {Smtp().host,
                        Smtp().starttlsPort,
                        true,
                        Smtp().user,
                        Smtp().password,
                        false,
                        QStringLiteral("tollwick@example.org")};
        mail.to = to;
        mail.subject = QStringLiteral("Kennwort läuft ab");
        mail.body = body;
        mail.kind = QStringLiteral("Notification");
        ASSERT_TRUE(tollwick::DispatchMail(mail, {DataRoot(), archiveRoot}));
        const ParsedMail delivered = ParseMail(Arrived(to).raw);
        EXPECT_EQ(delivered.text, body);
        EXPECT_EQ(delivered.subject, QStringLiteral("Kennwort läuft ab"));

        const QDir success(JoinPath(archiveRoot, QStringLiteral("Success")));
        const QStringList copies = success.entryList(QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        QFile copy(success.filePath(copies[0]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(ParseMail(copy.readAll()).text, body);
    }
}

// Sends one reminder-like mail to TO through the kept connection, if any.
bool SendOne(const mail::SmtpAccount& account, const QString& to, QString* error,
             const QString& sender = QStringLiteral("tollwick@example.org"))
{
    mail::MailMessageSpec spec;
    spec.sender = sender;
    spec.to = {to};
    spec.subject = QStringLiteral("Password Expiry Notification");
    spec.body = QStringLiteral("<p>for %1</p>").arg(to);
    spec.htmlBody = true;
    QByteArray message;
    return mail::BuildMimeMessage(spec, &message, error) &&
           mail::SmtpSend(account, mail::TlsMode::StartTls, spec.sender, spec.to, message, error);
}

// The server takes two mails a connection and answers the third MAIL FROM
// with 421: the kept connection carries two mails each, and the mail that met
// the 421 goes out on a new connection, each with its own envelope.
TEST_F(SmtpServerTest, AKeptConnectionCarriesTheMailsAndIsRenewedWhenTheServerEndsIt)
{
    const mail::SmtpAccount account{Smtp().host, Smtp().limitedPort, true, Smtp().user, Smtp().password};
    QStringList recipients;
    {
        const mail::SmtpConnectionReuse keep;
        for (int i = 0; i < 5; ++i) {
            recipients << Unique("kept");
            QString error;
            ASSERT_TRUE(SendOne(account, recipients.last(), &error)) << i << ": " << error.toStdString();
        }
    }
    QList<int> connections;
    for (const QString& to : recipients) {
        const StoredMail mail = Arrived(to);
        EXPECT_EQ(mail.rcptTos, QStringList{to});
        EXPECT_TRUE(mail.raw.contains(QStringLiteral("for %1").arg(to).toUtf8()));
        EXPECT_TRUE(mail.tls);
        EXPECT_EQ(mail.authUser, Smtp().user);
        connections << mail.connection;
    }
    ASSERT_EQ(connections.size(), 5);
    EXPECT_EQ(connections[0], connections[1]);
    EXPECT_EQ(connections[2], connections[3]);
    EXPECT_NE(connections[1], connections[2]);
    EXPECT_NE(connections[3], connections[4]);
}

// The server heard the greeting once, when the connection opened: a mail
// whose sender asks for another greeting gets a connection of its own, and
// every mail arrives under its own sender's greeting.
TEST_F(SmtpServerTest, AKeptConnectionServesOnlyItsOwnGreeting)
{
    const mail::SmtpAccount account{Smtp().host, Smtp().starttlsPort, true, Smtp().user, Smtp().password};
    const QStringList senders{QStringLiteral("a@one.example.org"), QStringLiteral("b@one.example.org"),
                              QStringLiteral("c@two.example.org")};
    QStringList recipients;
    {
        const mail::SmtpConnectionReuse keep;
        for (const QString& sender : senders) {
            recipients << Unique("greeted");
            QString error;
            ASSERT_TRUE(SendOne(account, recipients.last(), &error, sender)) << error.toStdString();
        }
    }
    QList<StoredMail> mails;
    for (const QString& to : recipients) mails << Arrived(to);
    ASSERT_EQ(mails.size(), 3);
    for (qsizetype i = 0; i < mails.size(); ++i)
        EXPECT_EQ(mails[i].greeting, mail::GreetingName(mail::LocalHostName(), senders[i]))
            << mails[i].greeting.toStdString();
    EXPECT_EQ(mails[0].connection, mails[1].connection);
    EXPECT_EQ(mails[1].connection != mails[2].connection, mails[1].greeting != mails[2].greeting);
}

// A refused recipient fails that mail only (it is not sent again); the next
// mail of the run goes out.
TEST_F(SmtpServerTest, AMailAfterARefusedOneIsSent)
{
    const mail::SmtpAccount account{Smtp().host, Smtp().limitedPort, true, Smtp().user, Smtp().password};
    const mail::SmtpConnectionReuse keep;
    const QString refused = QStringLiteral("refused.") + Unique("user");
    const QString next = Unique("next");
    QString error;
    EXPECT_FALSE(SendOne(account, refused, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("(server reply 550)"))) << error.toStdString();
    ASSERT_TRUE(SendOne(account, next, &error)) << error.toStdString();
    EXPECT_EQ(Arrived(next).rcptTos, QStringList{next});
    EXPECT_TRUE(Smtp().Messages(refused).empty());
}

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
    EXPECT_TRUE(Smtp().Messages(to).empty());
}

// A TLS session with the server that does not come about is named with its
// remedy on a line of its own, under the reason the test mail and the report
// mail show first; the server's 220 "go ahead" before the handshake is no
// error code. Without the CA file the fixture's certificate is untrusted.
TEST_F(SmtpServerTest, AFailedTlsSessionIsNamedWithItsRemedy)
{
    SetFakeExitCode(0);
    const QString otherCa = QFileInfo(Smtp().caFile).dir().filePath(QStringLiteral("other-ca.pem"));
    const QString unnamed = UnnamedLoopbackAddress();
    TcpProxy otherName(Smtp().host, Smtp().starttlsPort, {.listenHost = unnamed});
    ASSERT_NE(otherName.Port(), 0);
    struct Case {
        const char* what;
        QString caFile;  // empty: none given
        QString server;
        int port;
        QString reason;
        QString remedy;
    };
    const Case cases[] = {
        {"no CA file",
         {},
         Smtp().host,
         Smtp().starttlsPort,
         "SSL certificate problem",
         "The mail server's certificate is not trusted: no authority in the system's certificate store issued it. "
         "Add the certificate of the authority that did to the system's store (/usr/local/share/ca-certificates, "
         "then update-ca-certificates), or name its file in OSTRIK_SMTP_CA_FILE."},
        {"another CA's file", otherCa, Smtp().host, Smtp().starttlsPort, "SSL certificate problem",
         "The mail server's certificate is not trusted: no authority in OSTRIK_SMTP_CA_FILE (" + otherCa +
             ") issued it. Name there the certificate file of the authority that did, or unset OSTRIK_SMTP_CA_FILE "
             "to use the system's certificate store."},
        {"another host name", Smtp().caFile, unnamed, otherName.Port(), "host name",
         "The mail server's certificate is made out to another host name than \"" + unnamed +
             "\": give the mail server by a name its certificate holds, or give it a certificate for \"" + unnamed +
             "\"."},
        {"no STARTTLS", Smtp().caFile, Smtp().host, Smtp().plainPort, "the server offers no STARTTLS",
         "The mail server offers no TLS (it does not announce STARTTLS), which the login or the SSL setting "
         "requires: switch STARTTLS on at the server, or give the port on which it offers TLS."},
    };
    for (const Case& c : cases) {
        if (c.caFile.isEmpty())
            qunsetenv("OSTRIK_SMTP_CA_FILE");
        else
            qputenv("OSTRIK_SMTP_CA_FILE", c.caFile.toLocal8Bit());
        console::CChilyMailManager job;
        job.m_strSmtpServer = c.server;
        job.m_nPort = c.port;
        job.m_strUserName = Smtp().user;
        job.m_strPassword = Smtp().password;
        job.m_strSender = QStringLiteral("console@example.org");
        job.m_strRecipients = Unique("tls");
        job.m_strBodyText = QStringLiteral("[OSTRIK_TEST_MAIL]");
        job.m_strSubject = QStringLiteral("Kestrana");
        EXPECT_EQ(job.SendMail(), -1) << c.what;
        const QStringList lines = job.m_strLastError.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << c.what << ": " << job.m_strLastError.toStdString();
        EXPECT_TRUE(
            lines[0].startsWith(QStringLiteral("Sending through smtp://%1:%2 failed: ").arg(c.server).arg(c.port)))
            << c.what << ": " << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(c.reason)) << c.what << ": " << lines[0].toStdString();
        EXPECT_FALSE(lines[0].contains(QStringLiteral("server reply"))) << c.what << ": " << lines[0].toStdString();
        EXPECT_EQ(lines[1], c.remedy) << c.what;
        EXPECT_TRUE(Smtp().Messages(job.m_strRecipients).empty()) << c.what;
    }
    // Without a login or SSL nothing needed TLS: a server that offers none and
    // then refuses the mail fails by its refusal alone.
    QString error;
    EXPECT_FALSE(mail::SmtpSendWithStartTlsFallback({Smtp().host, Smtp().refusingPort}, false,
                                                    QStringLiteral("ok@example.org"), {Unique("plain")}, "x\r\n",
                                                    &error));
    EXPECT_TRUE(error.contains(QStringLiteral("(server reply 550)"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << error.toStdString();
}

// The scheduler's journal line says a failed TLS session and its remedy once,
// though the mail program (the real one) was tried after the direct way and
// failed alike.
TEST_F(SmtpServerTest, TheSchedulerSaysAFailedTlsSessionOnce)
{
    SetProgramFolderOverride(qEnvironmentVariable("OK_PROGRAM_DIR"));
    qunsetenv("OSTRIK_SMTP_CA_FILE");
    auto job = SchedulerJob(Smtp().starttlsPort, true);
    job.m_strRecipients = Unique("untrusted");
    job.m_strBodyText = QStringLiteral("<p>x</p>");
    EXPECT_EQ(job.SendMail(), -1);
    const QString& said = job.m_strLastError;
    EXPECT_FALSE(said.contains(QLatin1Char('\n'))) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("SSL certificate problem")), 1) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("The mail server's certificate is not trusted")), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("The mail program, tried next, failed the same way.")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("server reply"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("or name its file in OSTRIK_SMTP_CA_FILE."))) << said.toStdString();
    EXPECT_TRUE(Smtp().Messages(job.m_strRecipients).empty());
}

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

// What the address rule accepts outside ASCII goes over the wire as it is:
// in the envelope and in the header.
TEST_F(SmtpServerTest, AddressesWithCharactersOutsideAsciiArriveAsTyped)
{
    const QString replacement = QString::fromUtf16(u"\uFFFD") + Unique("replacement");
    const QString mark = QString::fromUtf16(u"\u200E") + Unique("mark");
    const QString override = QString::fromUtf16(u"\u202E") + Unique("override");
    console::CChilyMailManager job;
    job.m_strSmtpServer = Smtp().host;
    job.m_nPort = Smtp().plainPort;
    job.m_strSender = QStringLiteral("console@example.org");
    job.m_strRecipients = replacement + QStringLiteral(";") + mark + QStringLiteral(";") + override;
    job.m_strAttachment = WriteFile(QStringLiteral("Report.html"), "<table></table>");
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    const StoredMail mail = Arrived(replacement);
    EXPECT_EQ(mail.rcptTos.size(), 3);
    for (const QString& address : {replacement, mark, override}) {
        EXPECT_TRUE(mail.rcptTos.contains(address)) << address.toStdString();
        EXPECT_TRUE(mail.raw.contains(address.toUtf8())) << address.toStdString();
    }
}

// A mailbox whose local part is not ASCII goes only to a server that offers
// SMTPUTF8 (the fixture's plain listener), as it did. To one that does not
// (the STARTTLS listener) it is never given: that mail fails, saying why, and
// the mails before and after it on the same connection go out.
TEST_F(SmtpServerTest, ALocalPartOutsideAsciiGoesOnlyToAServerThatOffersSmtpUtf8)
{
    struct Case {
        const char* what;
        mail::SmtpAccount account;
        mail::TlsMode tls;
        bool offersSmtpUtf8;
    };
    const Case cases[] = {
        {"no SMTPUTF8",
         {Smtp().host, Smtp().starttlsPort, true, Smtp().user, Smtp().password},
         mail::TlsMode::StartTls,
         false},
        {"SMTPUTF8", {Smtp().host, Smtp().plainPort, false, {}, {}}, mail::TlsMode::None, true},
    };
    const QString sender = QStringLiteral("tollwick@example.org");
    for (const Case& c : cases) {
        const mail::SmtpConnectionReuse keep;
        const auto send = [&](const QString& to, QString* error) {
            mail::MailMessageSpec spec;
            spec.sender = sender;
            spec.to = {to};
            spec.subject = QStringLiteral("r");
            spec.body = QStringLiteral("r");
            QByteArray message;
            EXPECT_TRUE(mail::BuildMimeMessage(spec, &message, error)) << error->toStdString();
            return mail::SmtpSend(c.account, c.tls, sender, {to}, message, error);
        };
        const QString before = Unique("before");
        const QString wide = QString::fromUtf16(u"j\u00FCrgen.") + Unique("wide");
        const QString after = Unique("after");
        QString error;
        ASSERT_TRUE(send(before, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(send(wide, &error), c.offersSmtpUtf8) << c.what << ": " << error.toStdString();
        ASSERT_TRUE(send(after, &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(Arrived(before).rcptTos, QStringList{before}) << c.what;
        EXPECT_EQ(Arrived(after).rcptTos, QStringList{after}) << c.what;
        if (c.offersSmtpUtf8) {
            EXPECT_EQ(Arrived(wide).rcptTos, QStringList{wide});
        } else {
            EXPECT_TRUE(Smtp().Messages(wide).empty());
        }
    }
    QString error;
    const QString wide = QString::fromUtf16(u"j\u00FCrgen.") + Unique("wide");
    auto job = SchedulerJob(Smtp().starttlsPort, true);
    job.m_strRecipients = wide;
    job.m_strBodyText = QStringLiteral("<p>r</p>");
    SetFakeExitCode(2);
    EXPECT_EQ(job.SendMail(), -1);
    EXPECT_TRUE(job.m_strLastError.startsWith(
        QStringLiteral("Sending through smtp://%1:%2 failed: the server cannot take the address <%3>: its part "
                       "before the \"@\" is not ASCII, and the server does not offer SMTPUTF8.")
            .arg(Smtp().host)
            .arg(Smtp().starttlsPort)
            .arg(wide)))
        << job.m_strLastError.toStdString();
}

// The reply of the fixture's server to RCPT TO:<WRITTEN>, written as it
// stands (0 when none came): the server is as strict as a strict mail server
// about the local part.
long ReplyToRcpt(const QByteArray& written)
{
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), &curl_easy_cleanup);
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(
        curl_slist_append(nullptr, ("<" + written + ">").constData()), &curl_slist_free_all);
    const QByteArray url = "smtp://" + SmtpFixture::Get().host.toUtf8() + ':' +
                           QByteArray::number(SmtpFixture::Get().plainPort) + "/strict.example.org";
    static const QByteArray message = "Subject: strict\r\n\r\nstrict\r\n";
    qsizetype sent = 0;
    const auto read = +[](char* buffer, size_t size, size_t count, void* user) -> size_t {
        auto* at = static_cast<qsizetype*>(user);
        const size_t n = std::min(size * count, size_t(message.size() - *at));
        std::memcpy(buffer, message.constData() + *at, n);
        *at += qsizetype(n);
        return n;
    };
    curl_easy_setopt(h.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(h.get(), CURLOPT_MAIL_FROM, "<strict@example.org>");
    curl_easy_setopt(h.get(), CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h.get(), CURLOPT_READFUNCTION, read);
    curl_easy_setopt(h.get(), CURLOPT_READDATA, &sent);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_perform(h.get());
    long reply = 0;
    curl_easy_getinfo(h.get(), CURLINFO_RESPONSE_CODE, &reply);
    return reply;
}

// Recipients whose local part the header must quote, beside a plain one, and
// such a sender: the envelope names each mailbox in the very bytes the To and
// From headers write (quoted, its domain in ASCII, also behind a quoted "@"),
// and they are the ones given (not a@..., a group swallowing the next
// recipient, or nothing). A strict server refuses the bare form of such a
// local part, and takes the quoted one.
TEST_F(SmtpServerTest, TheServerIsToldTheMailboxesTheHeadersName)
{
    const QString plain = Unique("plain");
    const QString id = plain.section(QLatin1Char('@'), 0, 0).mid(6);
    const QStringList given = {
        "a(" + id + ")@example.org",
        "x:" + id + "@example.org",
        "a\"" + id + "@example.org",
        plain,
        "b\\" + id + "@example.org",
        "\"q(" + id + ")\"@example.org",
        id + "..b@example.org",
        "." + id + "@example.org",
        "\"q@" + id + "\"@" + QString::fromUtf16(u"b\u00FCcher.example.org"),
        "\"a x" + id + "\"@example.org",
    };
    auto job = SchedulerJob(Smtp().plainPort, false);
    job.m_strSender = QStringLiteral("to(ll)wick@example.org");
    job.m_strRecipients = given.join(QLatin1Char(';'));
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    EXPECT_FALSE(FakeRan());
    const StoredMail mail = Arrived(plain);
    const ParsedMail parsed = ParseMail(mail.raw);
    QStringList written, meant, named;
    for (const QString& address : given) {
        written << QString::fromUtf8(mail::HeaderMailbox(address));
        meant << Mailbox(address);
    }
    for (const QString& address : parsed.to) named << Mailbox(address);
    EXPECT_EQ(mail.rcptTos.join(u' ').toStdString(), written.join(u' ').toStdString());
    EXPECT_EQ(written.mid(6, 3), (QStringList{"\"" + id + "..b\"@example.org", "\"." + id + "\"@example.org",
                                              "\"q@" + id + "\"@xn--bcher-kva.example.org"}));
    EXPECT_EQ(named, meant);
    EXPECT_EQ(mail.mailFrom, "\"to(ll)wick\"@example.org");
    EXPECT_EQ(parsed.from, QStringList{mail.mailFrom});

    EXPECT_EQ(ReplyToRcpt("." + id.toUtf8() + "@example.org"), 553);
    EXPECT_EQ(ReplyToRcpt(id.toUtf8() + "..b@example.org"), 553);
    EXPECT_EQ(ReplyToRcpt("\"." + id.toUtf8() + "\"@example.org"), 250);
    EXPECT_EQ(written.last(), given.last());
}

// Exposes the console job's second way on its own.
class ConsoleKitWay : public console::CChilyMailManager {
public:
    using console::CChilyMailManager::SendWithKit;
};

TEST_F(SmtpServerTest, ConsoleWithLoginAndSslOffSendsOverStartTls)
{
    ConsoleKitWay job;
    job.m_strSmtpServer = Smtp().host;
    job.m_nPort = Smtp().starttlsPort;
    job.m_strUserName = Smtp().user;
    job.m_strPassword = Smtp().password;
    job.m_strSender = QStringLiteral("console@example.org");
    const QString to = Unique("test");
    const QString copy = Unique("copy");
    job.m_strRecipients = to + QStringLiteral(";") + copy;
    job.m_strBodyText = QStringLiteral("[OSTRIK_TEST_MAIL]");
    job.m_strSubject = QStringLiteral("Kestrana");
    // SSL off: the first way still requires STARTTLS for the login and sends.
    ASSERT_EQ(job.SendMail(), 0) << job.m_strLastError.toStdString();
    EXPECT_TRUE(job.m_strLastError.isEmpty()) << job.m_strLastError.toStdString();
    StoredMail mail = Arrived(to);
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.authUser, Smtp().user);
    EXPECT_TRUE(mail.raw.contains("This is a test mail to check the connection with SMTP server."));
    EXPECT_TRUE(mail.raw.contains(("Cc: " + copy).toUtf8()));
    EXPECT_FALSE(FakeRan());

    // The second way over the same account: STARTTLS too, every address in To.
    const QString kitTo = Unique("kit");
    job.m_strRecipients = kitTo + QStringLiteral(";") + Unique("copy");
    QString error;
    ASSERT_TRUE(job.SendWithKit(&error)) << error.toStdString();
    mail = Arrived(kitTo);
    EXPECT_TRUE(mail.tls);
    EXPECT_FALSE(mail.raw.contains("Cc:"));
}

// A failed test mail on an account with a login and SSL off shows why it
// failed, not a refusal of the plain connection the first way never makes.
TEST_F(SmtpServerTest, ConsoleWithLoginAndSslOffReportsTheRealError)
{
    SetFakeExitCode(0);
    struct Case {
        const char* what;
        int port;
        QString password;
        QString expected;
    };
    const Case cases[] = {
        {"closed port", kClosedPort, Smtp().password, QStringLiteral("connect to")},
        {"wrong password", Smtp().starttlsPort, QStringLiteral("wrong-%1").arg(Smtp().password), QStringLiteral("535")},
    };
    for (const Case& c : cases) {
        console::CChilyMailManager job;
        job.m_strSmtpServer = Smtp().host;
        job.m_nPort = c.port;
        job.m_bAuthentication = 1;
        job.m_strUserName = Smtp().user;
        job.m_strPassword = c.password;
        job.m_strSender = QStringLiteral("console@example.org");
        job.m_strRecipients = Unique("failing");
        job.m_strBodyText = QStringLiteral("[OSTRIK_TEST_MAIL]");
        job.m_strSubject = QStringLiteral("Kestrana");
        EXPECT_EQ(job.SendMail(), -1) << c.what;
        EXPECT_TRUE(job.m_strLastError.contains(c.expected)) << c.what << ": " << job.m_strLastError.toStdString();
        EXPECT_TRUE(job.m_strLastError.contains(QStringLiteral("%1:%2").arg(Smtp().host).arg(c.port)))
            << c.what << ": " << job.m_strLastError.toStdString();
        EXPECT_FALSE(job.m_strLastError.contains(QStringLiteral("without TLS"))) << c.what;
        EXPECT_FALSE(job.m_strLastError.contains(c.password)) << c.what;
        EXPECT_TRUE(Smtp().Messages(job.m_strRecipients).empty()) << c.what;
    }
}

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

// Whether a mail failed every way because the server did not answer in time
// is libcurl's verdict on each try, the mail program's by its exit code: a
// server that accepts and never answers is told from one that refuses the
// connection or the login, which fail at once.
TEST_F(SmtpServerTest, AServerThatDoesNotAnswerInTimeIsToldFromOtherFailures)
{
    SetProgramFolderOverride(qEnvironmentVariable("OK_PROGRAM_DIR"));
    struct Case {
        const char* what;
        ProxyFaults faults;
        const char* password;
        bool noAnswerInTime;
    };
    const Case cases[] = {
        {"never answers", {.holdAfterBytes = 0}, nullptr, true},
        {"refuses the connection", {.refuseFirst = 2}, nullptr, false},
        {"refuses the login", {}, "wrong", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpProxy proxy(Smtp().host, Smtp().starttlsPort, c.faults);
        ASSERT_NE(proxy.Port(), 0);
        // With a login, each way makes one try.
        auto job = SchedulerJob(proxy.Port(), true);
        if (c.password) job.m_strPassword = QString::fromLatin1(c.password);
        job.m_strRecipients = Unique("silent");
        EXPECT_EQ(job.SendMail(), -1);
        EXPECT_EQ(job.m_bNoAnswerInTime, c.noAnswerInTime) << job.m_strLastError.toStdString();
        EXPECT_EQ(proxy.Log().count(QRegularExpression(QStringLiteral("connection \\d+ (forwarded|refused)"))), 2)
            << proxy.Log().toStdString();
    }
}

// A server without STARTTLS that greets, answers EHLO and then never answers
// a reply: the first way ends at once for want of STARTTLS, the second by
// time-out; that is a server that did not answer in time all the same.
TEST_F(SmtpServerTest, AServerWithoutStartTlsThatStopsAnsweringIsToldAsSilent)
{
    // What the server says before the first reply the proxy is to hold: its
    // greeting and its answer to EHLO, as a client on a plain connection reads them.
    const QByteArray said = GreetingAndEhloReply(Smtp().host, Smtp().plainPort);
    ASSERT_TRUE(said.contains("\r\n250 ")) << said.toStdString();
    ASSERT_FALSE(said.contains("STARTTLS")) << said.toStdString();

    // The first connection (the way with STARTTLS) passes whole, its QUIT answered.
    TcpProxy proxy(Smtp().host, Smtp().plainPort, {.holdAfterBytes = int(said.size()), .faultyFrom = 2});
    ASSERT_NE(proxy.Port(), 0);
    QString error;
    bool noAnswerInTime = false;
    EXPECT_FALSE(mail::SmtpSendWithStartTlsFallback({Smtp().host, proxy.Port()}, false,
                                                    QStringLiteral("ok@example.org"), {Unique("stalled")},
                                                    "Subject: s\r\n\r\nbody\r\n", &error, &noAnswerInTime));
    EXPECT_TRUE(noAnswerInTime) << error.toStdString();
    EXPECT_TRUE(proxy.Log().contains(QStringLiteral("connection 2 held"))) << proxy.Log().toStdString();
    EXPECT_FALSE(proxy.Log().contains(QStringLiteral("connection 1 held"))) << proxy.Log().toStdString();
}

// The real Quillary from the program folder, with each job-file layout.
TEST_F(SmtpServerTest, QuillarySendsBothJobLayouts)
{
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
    job.body = QStringLiteral("<p>one</p>\r\n<p>two</p>");
    job.attachments = {WriteFile(QStringLiteral("test/r1.csv"), "r1"), WriteFile(QStringLiteral("test/r2.pdf"), "r2")};
    QString error;
    ASSERT_TRUE(SendSchedulerJobFile(job, JoinPath(DataRoot(), QStringLiteral("test")), &error)) << error.toStdString();
    StoredMail mail = Arrived(job.recipients);
    EXPECT_TRUE(mail.tls);
    EXPECT_TRUE(mail.raw.contains("<p>one</p>\r\n<p>two</p>"));
    EXPECT_LT(mail.raw.indexOf("filename=r1.csv"), mail.raw.indexOf("filename=r2.pdf"));

    job.port = Smtp().plainPort;
    job.authentication = false;
    job.recipients = Unique("main");
    job.attachments = {job.attachments[1]};
    ASSERT_TRUE(SendConsoleJobFile(job, QStringLiteral("\"Plain text body\""),
                                   JoinPath(DataRoot(), QStringLiteral("test")), &error))
        << error.toStdString();
    mail = Arrived(job.recipients);
    EXPECT_TRUE(mail.raw.contains("\r\n\r\nPlain text body"));
    EXPECT_TRUE(mail.raw.contains("filename=r2.pdf"));

    job.password = QStringLiteral("wrong");
    job.authentication = true;
    job.port = Smtp().starttlsPort;
    EXPECT_FALSE(SendConsoleJobFile(job, QStringLiteral("\"x\""), QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("exit code 2"))) << error.toStdString();
}

// The mail program attaches only a regular file that lies in the folder its
// starter made for the mail (the scheduler's report folder, the console's
// private folder), reached without a symbolic link. Anything else named in
// the job stops the send, and the program says why.
TEST_F(SmtpServerTest, QuillaryAttachesOnlyRegularFilesFromTheFolderMadeForTheMail)
{
    SetProgramFolderOverride(qEnvironmentVariable("OK_PROGRAM_DIR"));
    const QString reports = JoinPath(DataRoot(), QStringLiteral("test"));
    const QTemporaryDir consoleScratch;
    ASSERT_TRUE(consoleScratch.isValid());
    const QString scratch = consoleScratch.path();
    const QString secret = WriteFile(QStringLiteral("secret.txt"), "SECRET");
    const QString report = WriteFile(QStringLiteral("test/csv/CONTOSO/Expired.csv"), "expired");
    ASSERT_TRUE(QFile::link(secret, JoinPath(reports, QStringLiteral("link.csv"))));
    ASSERT_TRUE(QFile::link(DataRoot(), JoinPath(reports, QStringLiteral("linked"))));
    ASSERT_EQ(mkfifo(QFile::encodeName(JoinPath(reports, QStringLiteral("fifo.csv"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(DataRoot(), JoinPath(scratch, QStringLiteral("linked"))));
    const QString consoleReport = JoinPath(scratch, QStringLiteral("Report.csv"));
    ASSERT_TRUE(WriteFileBytes(consoleReport, "report"));

    mail::MailJob job = PlainJob();
    struct Case {
        const char* what;
        bool console;
        QString folder;
        QString attachment;
        QString reason;
    };
    const QString notInFolder = QStringLiteral("does not lie in the folder made for this mail's files");
    const QString behindLink = QStringLiteral("a folder on its way is a symbolic link");
    const Case cases[] = {
        {"a file elsewhere", false, reports, secret, notInFolder},
        {"a way out of the folder", false, reports, reports + QStringLiteral("/../secret.txt"), notInFolder},
        {"a device", false, reports, QStringLiteral("/dev/zero"), notInFolder},
        {"a link to a file", false, reports, JoinPath(reports, QStringLiteral("link.csv")),
         QStringLiteral("it is not a regular file")},
        {"a FIFO", false, reports, JoinPath(reports, QStringLiteral("fifo.csv")),
         QStringLiteral("it is not a regular file")},
        {"a linked folder", false, reports, JoinPath(reports, QStringLiteral("linked/secret.txt")), behindLink},
        {"a linked folder in the console's folder", true, scratch,
         JoinPath(scratch, QStringLiteral("linked/secret.txt")), behindLink},
        {"no folder made for the mail", true, QString(), consoleReport,
         QStringLiteral("no folder was made for this mail's files")},
    };
    for (const Case& c : cases) {
        job.recipients = Unique("refused");
        job.attachments = {c.attachment};
        QString error;
        EXPECT_FALSE(c.console ? SendConsoleJobFile(job, QStringLiteral("\"r\""), c.folder, &error)
                               : SendSchedulerJobFile(job, c.folder, &error))
            << c.what;
        EXPECT_TRUE(error.contains(QStringLiteral("\"%1\" is not attached: ").arg(c.attachment)))
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(Smtp().Messages(job.recipients).empty()) << c.what;
    }

    // A folder handed over that is not the one its variable names: the files
    // named below the one would be read from the other. The mail does not go.
    WriteFile(QStringLiteral("other/csv/CONTOSO/Expired.csv"), "SECRET");
    const FileDescriptor other(
        open(QFile::encodeName(JoinPath(DataRoot(), QStringLiteral("other"))).constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_TRUE(other.IsOpen());
    // A link named for the handed folder is no folder made for the mail either.
    const QString linkToOther = JoinPath(DataRoot(), QStringLiteral("linkToOther"));
    ASSERT_TRUE(QFile::link(JoinPath(DataRoot(), QStringLiteral("other")), linkToOther));
    for (const QString& named : {reports, QString(), linkToOther}) {
        job.recipients = Unique("swapped");
        job.attachments = {report};
        const QString handed = WriteFile(QStringLiteral("handed"), Utf16(mail::SchedulerJobFileText(job)));
        const FileDescriptor jobFile(open(QFile::encodeName(handed).constData(), O_RDONLY));
        ASSERT_TRUE(jobFile.IsOpen());
        mail::ChildHandOver handOver;
        handOver.descriptors << jobFile.Get() << other.Get();
        handOver.environment << qMakePair(QByteArray(mail::kJobDescriptorVariable), QByteArray::number(jobFile.Get()))
                             << qMakePair(QByteArray(mail::kFilesFolderDescriptorVariable),
                                          QByteArray::number(other.Get()))
                             << qMakePair(QByteArray(mail::kFilesFolderVariable), QFile::encodeName(named));
        const mail::ProgramRun run =
            mail::RunProgramAndWait(RealQuillary(), {RealQuillary(), QStringLiteral("SCH"), QString()},
                                    std::chrono::seconds(60), true, handOver);
        EXPECT_EQ(run.exitCode, 2) << named.toStdString();
        EXPECT_TRUE(run.errorOutput.contains(
            QStringLiteral("the folder handed over for this mail's files (descriptor %1) is not \"%2\"")
                .arg(other.Get())
                .arg(named)))
            << run.errorOutput.toStdString();
        EXPECT_TRUE(Smtp().Messages(job.recipients).empty()) << named.toStdString();
    }

    job.recipients = Unique("reports");
    job.attachments = {report};
    QString error;
    ASSERT_TRUE(SendSchedulerJobFile(job, reports, &error)) << error.toStdString();
    EXPECT_TRUE(Arrived(job.recipients).raw.contains(QByteArray("expired").toBase64()));
    job.recipients = Unique("console");
    job.attachments = {consoleReport};
    ASSERT_TRUE(SendConsoleJobFile(job, QStringLiteral("\"r\""), scratch, &error)) << error.toStdString();
    EXPECT_TRUE(Arrived(job.recipients).raw.contains("filename=Report.csv"));
}

// A data root given as a relative path (as OSTRIK_DATA_DIR may be): the
// folder made for the mail's files and the files in it are named relatively,
// and the mail program, which shares its starter's working folder, attaches
// them all the same.
TEST_F(SmtpServerTest, QuillaryAttachesFromADataRootGivenRelatively)
{
    SetProgramFolderOverride(qEnvironmentVariable("OK_PROGRAM_DIR"));
    WriteFile(QStringLiteral("test/csv/CONTOSO/Expired.csv"), "expired");
    const QString workingFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QFileInfo(DataRoot()).absolutePath()));
    const QString relativeRoot = QFileInfo(DataRoot()).fileName();
    qputenv("OSTRIK_DATA_DIR", relativeRoot.toLocal8Bit());
    mail::MailJob job = PlainJob();
    job.recipients = Unique("relative");
    const QString reports = JoinPath(ok::DataRoot(), QStringLiteral("test"));
    job.attachments = {JoinPath(reports, QStringLiteral("csv/CONTOSO/Expired.csv"))};
    QString error;
    const bool sent = SendSchedulerJobFile(job, reports, &error);
    QDir::setCurrent(workingFolder);
    ASSERT_FALSE(QDir::isAbsolutePath(reports));
    ASSERT_TRUE(sent) << error.toStdString();
    const StoredMail mail = Arrived(job.recipients);
    EXPECT_TRUE(mail.raw.contains(QByteArray("expired").toBase64()));
    EXPECT_TRUE(mail.raw.contains("filename=Expired.csv"));
}

// The mail program sends the job its starter wrote: the job file it inherits
// open, not what lies at the job file's name by the time it reads. Started
// without one, it takes no job from a folder another account could write to.
TEST_F(SmtpServerTest, QuillaryTakesNoJobAnotherAccountCouldHaveSwapped)
{
    mail::MailJob job = PlainJob();
    job.recipients = Unique("written");
    const QString written = job.recipients;
    const QString handed = WriteFile(QStringLiteral("handed"), Utf16(mail::SchedulerJobFileText(job)));
    job.recipients = Unique("swapped");
    const QString swapped = job.recipients;
    ASSERT_TRUE(QDir().mkpath(JobFolder()));
    WriteFile(QStringLiteral("Temp Data/maildata/emaildatafile"), Utf16(mail::SchedulerJobFileText(job)));

    const FileDescriptor fd(open(QFile::encodeName(handed).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd.IsOpen());
    mail::ChildHandOver handOver;
    handOver.descriptors << fd.Get();
    handOver.environment << qMakePair(QByteArray(mail::kJobDescriptorVariable), QByteArray::number(fd.Get()));
    const QStringList argv{RealQuillary(), QStringLiteral("SCH"), QString()};
    mail::ProgramRun run = mail::RunProgramAndWait(RealQuillary(), argv, std::chrono::seconds(60), true, handOver);
    EXPECT_EQ(run.exitCode, 1) << run.errorOutput.toStdString();
    EXPECT_EQ(Arrived(written).rcptTos, QStringList{written});
    EXPECT_TRUE(Smtp().Messages(swapped).empty());

    // Without a job handed over, a folder others can write to is refused.
    ASSERT_EQ(chmod(QFile::encodeName(JobFolder()).constData(), 0777), 0);
    run = mail::RunProgramAndWait(RealQuillary(), argv, std::chrono::seconds(60), true);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("its folder is not this account's alone")))
        << run.errorOutput.toStdString();
    EXPECT_TRUE(Smtp().Messages(swapped).empty());
    // This account's alone, it is read by its name.
    ASSERT_EQ(chmod(QFile::encodeName(JobFolder()).constData(), 0700), 0);
    run = mail::RunProgramAndWait(RealQuillary(), argv, std::chrono::seconds(60), true);
    EXPECT_EQ(run.exitCode, 1) << run.errorOutput.toStdString();
    EXPECT_EQ(Arrived(swapped).rcptTos, QStringList{swapped});
}

}  // namespace
}  // namespace ok::test
