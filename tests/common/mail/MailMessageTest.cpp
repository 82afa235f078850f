#include "common/mail/MailMessage.h"

#include "tollwick/reports/MimeParts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <ctime>

namespace ok::mail {
namespace {

QString Header(const QByteArray& message, const QByteArray& name)
{
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    for (const QByteArray& line : head.split('\n')) {
        if (line.startsWith(name + ": ")) return QString::fromUtf8(line.mid(name.size() + 2).trimmed());
    }
    return {};
}

TEST(MailMessage, HeadersAreEncodedAndBodyIsUtf8)
{
    MailMessageSpec spec;
    spec.sender = QStringLiteral("ok@example.org");
    spec.to = {QStringLiteral("a@example.org")};
    spec.cc = {QStringLiteral("b@example.org"), QStringLiteral("c@example.org")};
    spec.subject = QStringLiteral("Passwort läuft ab\r\nBcc: evil@example.org");
    spec.body = QStringLiteral("Grüße");
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(BuildMimeMessage(spec, &bytes, &error)) << error.toStdString();
    EXPECT_EQ(Header(bytes, "From"), QStringLiteral("ok@example.org"));
    EXPECT_EQ(Header(bytes, "To"), QStringLiteral("a@example.org"));
    EXPECT_EQ(Header(bytes, "Cc"), QStringLiteral("b@example.org, c@example.org"));
    EXPECT_TRUE(Header(bytes, "Subject").contains(QStringLiteral("=?UTF-8?B?bMOkdWZ0?="))) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("\r\nBcc:"));
    EXPECT_FALSE(Header(bytes, "Date").isEmpty());
    EXPECT_TRUE(bytes.contains("charset=utf-8"));
    // Every line ends with CR LF.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
}

// Mails composed in turn, from one sender and then another, each carry their
// own sender in ASCII form (none the one before it), and none when it has none.
TEST(MailMessage, SendersInTurnEachGiveTheirOwnFrom)
{
    const struct {
        const char* sender;
        const char* from;
    } cases[] = {
        {"ok@example.org", "ok@example.org"},
        {"ok@example.org", "ok@example.org"},
        {"ok@b\xc3\xbc"
         "cher.example",
         "ok@xn--bcher-kva.example"},
        {"", ""},
        {"other@example.org", "other@example.org"},
        {"ok@example.org", "ok@example.org"},
    };
    for (const auto& c : cases) {
        MailMessageSpec spec;
        spec.sender = QString::fromUtf8(c.sender);
        spec.to = {QStringLiteral("a@example.org")};
        spec.body = QStringLiteral("x");
        QByteArray bytes;
        ASSERT_TRUE(BuildMimeMessage(spec, &bytes, nullptr)) << c.sender;
        EXPECT_EQ(Header(bytes, "From"), QString::fromLatin1(c.from)) << c.sender;
        EXPECT_EQ(bytes.contains("\r\nFrom: "), *c.from != '\0') << c.sender;
    }
}

// A one-line mail's bytes, dated DATE (now when invalid).
QByteArray SmallMail(const QDateTime& date = {})
{
    MailMessageSpec spec;
    spec.to = {QStringLiteral("a@example.org")};
    spec.body = QStringLiteral("x");
    spec.date = date;
    QByteArray bytes;
    EXPECT_TRUE(BuildMimeMessage(spec, &bytes, nullptr));
    return bytes;
}

// Sets the zone (TZ) and has the C library read it; the zone the test began
// with comes back at the end.
class ZoneForTest {
public:
    ZoneForTest() : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {}
    ~ZoneForTest()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneForTest(const ZoneForTest&) = delete;
    ZoneForTest& operator=(const ZoneForTest&) = delete;
    void Set(const char* zone, bool read = true) const
    {
        qputenv("TZ", zone);
        if (read) tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

// The Date header is the mail's local time with the zone's offset at that
// moment: summer and winter time, zones half an hour off, and days that
// change at the offset. The Message-Id has the MIME library's form.
TEST(MailMessage, TheDateIsTheLocalTimeWithItsOffset)
{
    const ZoneForTest zone;
    const struct {
        const char* zone;
        QDate day;
        QTime time;
        const char* date;
    } cases[] = {
        {"Europe/Berlin", QDate(2026, 3, 7), QTime(9, 5, 4), "Sat, 07 Mar 2026 09:05:04 +0100"},
        {"Europe/Berlin", QDate(2026, 7, 1), QTime(23, 59, 59), "Wed, 01 Jul 2026 23:59:59 +0200"},
        {"America/St_Johns", QDate(2026, 12, 31), QTime(0, 0, 1), "Thu, 31 Dec 2026 00:00:01 -0330"},
        {"Asia/Kolkata", QDate(2027, 1, 1), QTime(4, 0, 0), "Fri, 01 Jan 2027 04:00:00 +0530"},
        {"UTC", QDate(2026, 2, 28), QTime(12, 30, 0), "Sat, 28 Feb 2026 12:30:00 +0000"},
    };
    for (const auto& c : cases) {
        zone.Set(c.zone);
        const QByteArray bytes = SmallMail(QDateTime(c.day, c.time));  // a local time of the zone
        EXPECT_EQ(Header(bytes, "Date"), QLatin1String(c.date)) << c.zone;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[0-9A-Z]+\\.[0-9A-Z]+@ostrik\\.kestrana>$"))
                        .match(Header(bytes, "Message-Id"))
                        .hasMatch())
            << Header(bytes, "Message-Id").toStdString();
    }
}

// The Date takes the zone as the program last had it read (the scheduler:
// once a run), not as the zone stands at every mail.
TEST(MailMessage, TheDateTakesTheZoneAsLastRead)
{
    const ZoneForTest zone;
    const auto offsetNow = [] { return Header(SmallMail(), "Date").right(5); };
    zone.Set("Asia/Kolkata");
    EXPECT_EQ(offsetNow(), QStringLiteral("+0530"));
    zone.Set("America/St_Johns", /*read=*/false);
    EXPECT_EQ(offsetNow(), QStringLiteral("+0530"));
    zone.Set("America/St_Johns");
    const QString offset = offsetNow();
    EXPECT_TRUE(offset == QStringLiteral("-0330") || offset == QStringLiteral("-0230")) << offset.toStdString();
}

// Message-Ids of mails composed one after the other never repeat.
TEST(MailMessage, MessageIdsDoNotRepeat)
{
    QSet<QString> ids;
    for (int i = 0; i < 500; ++i) ids.insert(Header(SmallMail(), "Message-Id"));
    EXPECT_EQ(ids.size(), 500);
}

// The bytes of every text part are in the charset its header names, also for
// text that a narrower charset (Latin-1, Latin-2) could hold.
TEST(MailMessage, TextPartsAreEncodedInTheCharsetTheyName)
{
    const QString texts[] = {
        QStringLiteral("Hallo Jürgen, Grüße aus der Straße"),
        QStringLiteral("Łukasz Wróbel, Zażółć gęślą jaźń"),
        QStringLiteral("<p>Jürgen Groß</p>\r\n<p>Łukasz Wróbel</p>"),
        QStringLiteral("plain ASCII"),
    };
    for (bool html : {false, true}) {
        for (const QString& text : texts) {
            MailMessageSpec spec;
            spec.to = {QStringLiteral("a@example.org")};
            spec.body = text;
            spec.htmlBody = html;
            QByteArray bytes;
            ASSERT_TRUE(BuildMimeMessage(spec, &bytes, nullptr));
            EXPECT_TRUE(bytes.contains(html ? "text/html; charset=utf-8" : "text/plain; charset=utf-8"));
            QString decoded = test::ParseMail(bytes).text;
            if (decoded.endsWith(QLatin1String("\r\n"))) decoded.chop(2);  // the message's last line end
            EXPECT_EQ(decoded, text) << bytes.toStdString();
        }
    }
}

TEST(MailMessage, AttachmentsInOrderWithRfc2231Names)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("Zeta.csv"));
    const QString second = dir.filePath(QStringLiteral("Bericht Ä.pdf"));
    for (const QString& path : {first, second}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content of " + path.toUtf8());
    }
    MailMessageSpec spec;
    spec.to = {QStringLiteral("a@example.org")};
    spec.body = QStringLiteral("<p>x</p>");
    spec.htmlBody = true;
    spec.attachments = {first, QString(), second};
    QByteArray bytes;
    ASSERT_TRUE(BuildMimeMessage(spec, &bytes, nullptr));
    EXPECT_TRUE(bytes.contains("text/html"));
    const qsizetype a = bytes.indexOf("filename=Zeta.csv");
    const qsizetype b = bytes.indexOf("filename*=UTF-8''Bericht%20%C3%84.pdf");
    ASSERT_GE(a, 0) << bytes.toStdString();
    ASSERT_GE(b, 0) << bytes.toStdString();
    EXPECT_LT(a, b);
    EXPECT_TRUE(bytes.contains(QByteArray("content of ").toBase64().left(8)));
}

TEST(MailMessage, RefusesUnsafeAddressesAndMissingFiles)
{
    MailMessageSpec spec;
    spec.to = {QStringLiteral("a@example.org\r\nBcc: x@example.org")};
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(BuildMimeMessage(spec, &bytes, &error));
    EXPECT_FALSE(error.isEmpty());

    spec.to = {QStringLiteral("a@example.org")};
    spec.attachments = {QStringLiteral("/nonexistent/report.pdf")};
    EXPECT_FALSE(BuildMimeMessage(spec, &bytes, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("report.pdf")));
    spec.skipUnreadableAttachments = true;
    EXPECT_TRUE(BuildMimeMessage(spec, &bytes, &error));
}

// Every address the mail layer takes is written so that a reader parses the
// mailbox it names, beside a plain one: a local part the header's grammar
// cannot hold as it is goes in quotes, one already quoted stays.
TEST(MailMessage, TheToHeaderParsesBackToTheRecipientsSent)
{
    struct Case {
        QString address;
        QString written;
    };
    const Case cases[] = {
        {"a(b)@example.org", "\"a(b)\"@example.org"},    // else a comment: a@example.org
        {"x:y@example.org", "\"x:y\"@example.org"},      // else a group swallowing the next recipient
        {"a\"b@example.org", "\"a\\\"b\"@example.org"},  // else nothing
        {"a\\b@example.org", "\"a\\\\b\"@example.org"},
        {"a[1]@example.org", "\"a[1]\"@example.org"},
        {"a..b@example.org", "\"a..b\"@example.org"},
        {".a@example.org", "\".a\"@example.org"},
        {"\"a@b\"@example.org", "\"a@b\"@example.org"},
        {"a%relay!b@example.org", "a%relay!b@example.org"},
        {"\"q(x)\"@example.org", "\"q(x)\"@example.org"},
        {"o'brien+tag@example.org", "o'brien+tag@example.org"},
        {"a@[192.0.2.1]", "a@[192.0.2.1]"},
        {QString::fromUtf16(u"j\u00FCrgen@b\u00FCcher.de"), QString::fromUtf16(u"j\u00FCrgen@b\u00FCcher.de")},
    };
    MailMessageSpec spec;
    spec.sender = QStringLiteral("a(dmin)@example.org");
    QStringList written;
    for (const Case& c : cases) {
        spec.to << c.address << QStringLiteral("plain@example.org");
        written << c.written << QStringLiteral("plain@example.org");
    }
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(BuildMimeMessage(spec, &bytes, &error)) << error.toStdString();
    const test::ParsedMail parsed = test::ParseMail(bytes);
    EXPECT_EQ(parsed.to, written);
    EXPECT_EQ(parsed.from, QStringList{"\"a(dmin)\"@example.org"});

    // No address at all is refused, not sent to a mailbox of the relay's own.
    for (const char* none : {"m15", "@relay.example.org:a@example.org", "@example.org", "a@example..org",
                             "a@relay.example.org@example.org"}) {
        spec.to = {QString::fromLatin1(none), QStringLiteral("plain@example.org")};
        EXPECT_FALSE(BuildMimeMessage(spec, &bytes, &error)) << none;
        EXPECT_TRUE(error.contains("is no mail address")) << error.toStdString();
    }
}

// The bytes each mailbox takes in the header, which the envelope names too
// (SmtpSend): quoted where the header's grammar needs it, the domain in its
// ASCII form, also behind a quoted local part that holds an "@".
TEST(MailMessage, TheHeaderWritesEachMailboxInTheBytesTheEnvelopeNames)
{
    struct Case {
        QString address;
        QByteArray written;
    };
    const Case cases[] = {
        {".a@example.org", "\".a\"@example.org"},
        {"a..b@example.org", "\"a..b\"@example.org"},
        {"\"a@b\"@example.org", "\"a@b\"@example.org"},
        {"a%relay!b@Example.ORG", "a%relay!b@Example.ORG"},
        {"a@[192.0.2.1]", "a@[192.0.2.1]"},
        {"a@xn--bcher-kva.de", "a@xn--bcher-kva.de"},
        {QString::fromUtf16(u"j\u00FCrgen@b\u00FCcher.de"), "j\xC3\xBCrgen@xn--bcher-kva.de"},
        {QString::fromUtf16(u".a@B\u00DCCHER.de"), "\".a\"@xn--bcher-kva.de"},
        {QString::fromUtf16(u"\"q@b\"@b\u00FCcher.de"), "\"q@b\"@xn--bcher-kva.de"},
    };
    MailMessageSpec spec;
    QList<QByteArray> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(HeaderMailbox(c.address), c.written) << c.address.toStdString();
        spec.to << c.address;
        expected << c.written;
    }
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(BuildMimeMessage(spec, &bytes, &error)) << error.toStdString();
    const qsizetype from = bytes.indexOf("\r\nTo: ") + 6;
    ASSERT_GE(from, 6);
    // The header's value, unfolded: no address holds a blank or a comma.
    qsizetype end = from;
    do {
        end = bytes.indexOf("\r\n", end + 1);
    } while (end > 0 && (bytes.at(end + 2) == '\t' || bytes.at(end + 2) == ' '));
    const QByteArray to = bytes.mid(from, end - from).replace("\r\n", "");
    QList<QByteArray> written;
    for (const QByteArray& part : to.split(',')) written << part.trimmed();
    EXPECT_EQ(written, expected) << to.toStdString();
}

TEST(MailAddresses, Split)
{
    EXPECT_EQ(SplitAddressList(QStringLiteral(" a@x.org; b@x.org ,c@x.org;")),
              (QStringList{QStringLiteral("a@x.org"), QStringLiteral("b@x.org"), QStringLiteral("c@x.org")}));
}

}  // namespace
}  // namespace ok::mail

namespace ok::mail {
namespace {

QByteArray WithoutMessageId(QByteArray message)
{
    const qsizetype at = message.indexOf("\r\nMessage-Id: ");
    if (at >= 0) message.remove(at, message.indexOf("\r\n", at + 2) - at);
    return message;
}

// A body moved into its message is let go of only when the message gives it
// back exactly, the message's bytes are those of the plain build, and the
// text the message gives back is the body, unit for unit.
TEST(MailMessage, ABodyLetGoOfComesBackExactlyFromItsMessage)
{
    const QString longLine = QString(1200, QLatin1Char('x')) + QStringLiteral("=\t \r\n");
    const struct {
        QString body;
        bool released;
    } cases[] = {
        {QStringLiteral("<TABLE>\r\n<TR><TD>a</TD></TR>\r\n</TABLE>\r\n"), true},  // 7bit, ends with a line break
        {QStringLiteral("<TD>Jürgen Groß</TD>\r\nNo users  found."), true},        // quoted-printable
        {QStringLiteral("Zażółć gęślą jaźń 日本語 😀\r\n.\r\nFrom here \r\n"),
         true},                        // base64, a dot line, trailing blank
        {longLine.repeated(3), true},  // soft line breaks
        {QStringLiteral("bare\nline feed"), false},
        {QStringLiteral("bare\rcarriage return"), false},
        {QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" surrogate"), false},
    };
    for (const auto& c : cases) {
        MailMessageSpec spec;
        spec.sender = QStringLiteral("ok@example.org");
        spec.to = {QStringLiteral("a@example.org")};
        spec.subject = QStringLiteral("Report");
        spec.htmlBody = true;
        spec.date = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
        spec.body = c.body;
        QByteArray plain;
        ASSERT_TRUE(BuildMimeMessage(spec, &plain, nullptr));
        QByteArray message;
        ASSERT_TRUE(BuildMimeMessageReleasingBody(spec, &message, nullptr));
        EXPECT_EQ(WithoutMessageId(message), WithoutMessageId(plain)) << c.body.left(40).toStdString();
        EXPECT_EQ(spec.body.isNull(), c.released) << c.body.left(40).toStdString();
        if (!c.released) {
            EXPECT_EQ(spec.body, c.body);
            continue;
        }
        bool ok = false;
        EXPECT_EQ(ComposedTextBody(message, c.body.size(), &ok), c.body);
        EXPECT_TRUE(ok);
    }
}

TEST(MailMessage, ABodyThatCannotBeComposedStaysAndNoTextComesFromAForeignMessage)
{
    MailMessageSpec spec;
    spec.to = {QStringLiteral("bad address@example.org")};
    spec.body = QStringLiteral("kept");
    QByteArray message;
    EXPECT_FALSE(BuildMimeMessageReleasingBody(spec, &message, nullptr));
    EXPECT_EQ(spec.body, QStringLiteral("kept"));

    bool ok = true;
    EXPECT_TRUE(ComposedTextBody("Subject: x\r\nContent-Type: image/png\r\n\r\nAAAA\r\n", 4, &ok).isEmpty());
    EXPECT_FALSE(ok);
    spec.to = {QStringLiteral("a@example.org")};
    ASSERT_TRUE(BuildMimeMessage(spec, &message, nullptr));
    EXPECT_TRUE(ComposedTextBody(message, 3, &ok).isEmpty());  // not the length it was composed with
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace ok::mail

namespace ok::mail {
namespace {

// A long report composed with room in front becomes its message in place when
// it goes in byte for byte (7-bit, CR LF line ends), and every body gives the
// very message the copying build gives.
TEST(MailMessage, ASevenBitReportBecomesItsMessageInPlace)
{
    const struct {
        QByteArray body;
        bool inPlace;
        bool released;
    } cases[] = {
        {"<TABLE>\r\n <TR>\r\n  <TD>a</TD>\r\n </TR>\r\n</TABLE>\r\n", true, true},  // ends with a line break
        {"<b>report</b><br><br>No users  found  in given criteria.", true, true},    // does not
        {"x", true, true},
        {".\r\n..\r\n\r\n \r\n", true, true},                                // dot lines, blank lines
        {"<br>\r\nFrom here\r\n", false, true},                              // a From line: quoted-printable
        {QByteArray(997, 'x') + "\r\n" + QByteArray(998, 'y'), true, true},  // the longest lines 7-bit allows
        {QByteArray(999, 'x') + "\r\n", false, true},                        // one longer: quoted-printable
        {"<TD>J\xc3\xbcrgen Gro\xc3\x9f</TD>\r\n", false, true},             // 8-bit text
        {"bare\nline feed", false, false},
        {"tab\tand \x01 control", true, true},
        {QByteArray("nul \0 byte", 10), false, true},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.body.left(24).toPercentEncoding());
        MailMessageSpec spec;
        spec.sender = QStringLiteral("ok@example.org");
        spec.to = {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")};
        spec.subject = QStringLiteral("\"oktest.lan\" Password Expiry Users Notification");
        spec.htmlBody = true;
        spec.date = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4));
        spec.bodyUtf8 = QByteArray(c.body.constData(), c.body.size());
        QByteArray plain;
        ASSERT_TRUE(BuildMimeMessage(spec, &plain, nullptr)) << name.toStdString();

        QByteArray room(kRoomForMailHeader, 'r');
        room.append(c.body);
        room.remove(0, kRoomForMailHeader);  // as Utf8TextOut hands a body over
        const char* const bodyAt = room.constData();
        spec.bodyUtf8 = std::move(room);
        QByteArray message;
        ASSERT_TRUE(BuildMimeMessageReleasingBody(spec, &message, nullptr)) << name.toStdString();
        EXPECT_EQ(WithoutMessageId(message), WithoutMessageId(plain)) << name.toStdString();
        EXPECT_EQ(message.constData() + message.indexOf("\r\n\r\n") + 4 == bodyAt, c.inPlace) << name.toStdString();
        EXPECT_EQ(spec.bodyUtf8.isNull(), c.released) << name.toStdString();
        if (!c.released) continue;
        bool ok = false;
        EXPECT_EQ(ComposedUtf8Body(message, c.body.size(), &ok), c.body) << name.toStdString();
        EXPECT_TRUE(ok);
    }
}

}  // namespace
}  // namespace ok::mail
