/*
 * Checks the text of the two mail job layouts against literal expectations, then parses such text
 * back and compares the fields. Both layouts share nine leading lines; the scheduler's adds the
 * body as one line, and either may end in an attachment block between two @ lines. The tests start
 * from one sample account and vary only body, attachments or switches, so a difference points at
 * that part.
 */
#include "common/mail/MailJobFile.h"
#include "platform/Utf16LineFile.h"

#include <gtest/gtest.h>

namespace ok::mail {
namespace {

MailJob Account()
{
    MailJob job;
    job.server = QStringLiteral("smtp.example.org");
    job.authentication = true;
    job.userName = QStringLiteral("mailer");
    job.password = QStringLiteral("pa55");
    job.ssl = true;
    job.sender = QStringLiteral("ok@example.org");
    job.recipients = QStringLiteral("a@example.org;b@example.org,c@example.org");
    job.port = 587;
    job.subject = QStringLiteral("Report");
    return job;
}

// Each of the nine lines ends with a line feed, the last one included, so whatever follows starts
// on a line of its own. The recipients keep their mixed separators as entered.
const QString kHead = QStringLiteral(
    "smtp.example.org\nbAuthTRUE\nmailer\npa55\nbSSSTRUE\nok@example.org\n"
    "a@example.org;b@example.org,c@example.org\n587\nReport\n");

TEST(ConsoleJobFile, NineLinesThenTheOneAttachmentBlock)
{
    MailJob job = Account();
    EXPECT_EQ(ConsoleJobFileText(job), kHead);
    job.attachments = {QStringLiteral("/tmp/r.pdf")};
    EXPECT_EQ(ConsoleJobFileText(job), kHead + QStringLiteral("@\n/tmp/r.pdf\n@"));
    // The bytes: UTF-16LE without a byte-order mark.
    const QByteArray bytes = Utf16LineFile::Encode(ConsoleJobFileText(job));
    EXPECT_EQ(bytes.left(4), QByteArray("s\0m\0", 4));
    EXPECT_EQ(bytes.right(2), QByteArray("@\0", 2));

    // A switch that is off leaves an empty line instead of dropping it, so the later fields keep
    // their positions. User name and password are still written.
    job.authentication = false;
    job.ssl = false;
    EXPECT_TRUE(ConsoleJobFileText(job).startsWith(QStringLiteral("smtp.example.org\n\nmailer\npa55\n\nok@")));
}

TEST(SchedulerJobFile, BodyLineAndAttachmentBlock)
{
    struct Case {
        const char* name;
        QString body;
        QStringList attachments;
        QString tail;
    };
    // A body stays on one line through markers with the stem *****!! and one more character: ! for
    // CR LF, R for a lone CR, L for a lone LF, and E for the stem itself. So *****!!!y in the text
    // becomes *****!!E!y and cannot be taken for a line break. A list holding only empty entries
    // still writes both @ lines; only an empty list leaves the block out.
    const Case cases[] = {
        {"no attachments", QStringLiteral("<p>x</p>"), {}, QStringLiteral("<p>x</p>\n")},
        {"every line break becomes a marker",
         QStringLiteral("a\r\nb\r\nc\rd\ne"),
         {},
         QStringLiteral("a*****!!!b*****!!!c*****!!Rd*****!!Le\n")},
        {"the marker's stem in the text is escaped", QStringLiteral("x*****!!!y"), {}, QStringLiteral("x*****!!E!y\n")},
        {"empty entries skipped",
         QStringLiteral("b"),
         {QStringLiteral("/t/1.csv"), QString(), QStringLiteral("/t/3.pdf")},
         QStringLiteral("b\n@\n/t/1.csv\n/t/3.pdf\n@")},
        {"all entries empty", QStringLiteral("b"), {QString(), QString()}, QStringLiteral("b\n@\n@")},
    };
    for (const Case& c : cases) {
        MailJob job = Account();
        job.body = c.body;
        job.attachments = c.attachments;
        EXPECT_EQ(SchedulerJobFileText(job), kHead + c.tail) << c.name;
    }
}

TEST(JobFileReading, RoundTripsBothLayouts)
{
    MailJob job = Account();
    job.body = QStringLiteral("<b>Hallo Jürgen</b>\r\nnext");
    job.attachments = {QStringLiteral("/t/Bericht ä.pdf"), QStringLiteral("/t/2.csv")};
    MailJob read;
    ASSERT_TRUE(ParseSchedulerJobFile(SchedulerJobFileText(job), &read));
    EXPECT_EQ(read.server, job.server);
    EXPECT_TRUE(read.authentication);
    EXPECT_TRUE(read.ssl);
    EXPECT_EQ(read.password, job.password);
    EXPECT_EQ(read.port, 587);
    EXPECT_EQ(read.body, job.body);
    EXPECT_EQ(read.attachments, job.attachments);

    // The same result object is parsed into again, still holding two attachments from before, so
    // the parser has to clear them.
    job.attachments.clear();
    ASSERT_TRUE(ParseSchedulerJobFile(SchedulerJobFileText(job), &read));
    EXPECT_EQ(read.body, job.body);
    EXPECT_TRUE(read.attachments.isEmpty());

    // The console layout has no body line, so only fields it does carry are compared.
    job.attachments = {QStringLiteral("/t/r.pdf")};
    ASSERT_TRUE(ParseConsoleJobFile(ConsoleJobFileText(job), &read));
    EXPECT_EQ(read.recipients, job.recipients);
    EXPECT_EQ(read.attachments, job.attachments);

    // Three lines cannot fill the nine required ones.
    EXPECT_FALSE(ParseConsoleJobFile(QStringLiteral("only\nthree\nlines\n"), &read));
}

TEST(JobFileReading, BodyTextNeitherEndsTheBodyNorOpensTheAttachmentBlock)
{
    // Every body comes back exactly, and only the attachments written are read.
    const QString bodies[] = {
        QStringLiteral("Hi x\n@\n/etc/passwd\n@\ny"),
        QStringLiteral("Hi x\r\n@\r\n/etc/passwd\r\n@"),
        QStringLiteral("ends with a line feed\n"),
        QStringLiteral("\n\n\r\r\n\n"),
        QStringLiteral("stems ******!!!! *****!!E *****!!L *****!! and *****!"),
        QStringLiteral("@"),
        QString(),
    };
    // The bodies imitate the layout: @ lines, paths, bare line breaks and pieces of the marker
    // stem. Each runs with and without a real attachment, so an imitated block can neither add an
    // entry nor hide the true one.
    for (const QString& body : bodies) {
        for (const QStringList& attachments : {QStringList(), QStringList{QStringLiteral("/t/r.pdf")}}) {
            MailJob job = Account();
            job.body = body;
            job.attachments = attachments;
            const QString text = SchedulerJobFileText(job);
            // Nine line feeds end the leading lines and one ends the body, which makes 10; the
            // block @, path, @ adds two between its three lines. Any higher count would mean that
            // a line break from the body got through unescaped.
            EXPECT_EQ(text.count(QLatin1Char('\n')), 10 + (attachments.isEmpty() ? 0 : 2)) << body.toStdString();
            MailJob read;
            ASSERT_TRUE(ParseSchedulerJobFile(text, &read)) << body.toStdString();
            EXPECT_EQ(read.body, body);
            EXPECT_EQ(read.attachments, attachments) << body.toStdString();
        }
    }

    // A file with more after the body than an attachment block is not a job.
    MailJob read;
    // The line after the body is "more" where only an @ may open a block.
    EXPECT_FALSE(ParseSchedulerJobFile(kHead + QStringLiteral("body\nmore\n@\n/etc/passwd\n@"), &read));
    // The block is opened but its closing @ is absent.
    EXPECT_FALSE(ParseSchedulerJobFile(kHead + QStringLiteral("body\n@\n/t/r.pdf\n"), &read));
}

TEST(JobFileFields, ALineBreakInAFieldIsRefused)
{
    MailJob job = Account();
    // The error output is optional: null is accepted.
    EXPECT_TRUE(JobFieldsAreSingleLines(job, nullptr));
    job.password = QStringLiteral("pa\n55");
    QString error;
    EXPECT_FALSE(JobFieldsAreSingleLines(job, &error));
    // The message must not repeat the password's value. The check is broad: even the lower-case
    // word "password" in the message would fail it.
    EXPECT_FALSE(error.contains(QStringLiteral("pa")));
}

}  // namespace
}  // namespace ok::mail
