// The scheduler mail job's external-program way, the job-file bytes and the exit-code
// rules, with the recording fake as the mail program and a closed SMTP port.
#include "common/mail/MailTestSupport.h"

#include "common/mail/ExternalMailProgram.h"
#include "Tollwick/mail/SchedulerMailManager.h"
#include "platform/Folders.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iterator>
#include <thread>

namespace ok::test {
namespace {

class SchedulerMailJob : public MailTest {
protected:
    tollwick::CChilyMailManager Job()
    {
        tollwick::CChilyMailManager job;
        job.m_strSmtpServer = QStringLiteral("127.0.0.1");
        job.m_nPort = kClosedPort;
        job.m_bAuthentication = 0;
        job.m_strUserName = QStringLiteral("mailer");
        job.m_strPassword = QStringLiteral("s3cret");
        job.m_strSender = QStringLiteral("ok@example.org");
        job.m_strRecipients = QStringLiteral("admin@example.org");
        job.m_strSubject = QStringLiteral("Soon To Expire Users Report");
        return job;
    }
};

TEST_F(SchedulerMailJob, TenLinesWithTheAttachmentBlockAndTheSchCommandLine)
{
    auto job = Job();
    const QString first = WriteFile(QStringLiteral("test/a.csv"), "a");
    const QString third = WriteFile(QStringLiteral("test/c.pdf"), "c");
    job.m_arrAttachments = {first, QString(), third};
    EXPECT_EQ(job.SendMail(), 0);
    EXPECT_EQ(FakeArguments(), (QStringList{mail::OwnProgramPath(), QStringLiteral("SCH"), QString()}));
    EXPECT_EQ(
        FakeJobBytes(),
        Utf16(QStringLiteral(
                  "127.0.0.1\n\nmailer\ns3cret\n\nok@example.org\nadmin@example.org\n1\nSoon To Expire Users Report\n"
                  "This Mail is from Ostrik Kestrana. Please check the Attachment with this mail.\n@\n") +
              first + QStringLiteral("\n") + third + QStringLiteral("\n@")));
    EXPECT_EQ(FakeJobMode(), QStringLiteral("600"));
    EXPECT_FALSE(QFileInfo::exists(JoinPath(JobFolder(), QStringLiteral("emaildatafile"))));
}

TEST_F(SchedulerMailJob, ExitCodesDecide)
{
    const std::pair<int, int> cases[] = {{1, 0}, {0, -1}, {2, -1}};
    for (auto [code, result] : cases) {
        SetFakeExitCode(code);
        auto job = Job();
        job.m_strBodyText = QStringLiteral("<p>one\r\ntwo</p>");
        EXPECT_EQ(job.SendMail(), result) << code;
    }
    EXPECT_TRUE(FakeJobBytes().endsWith(Utf16(QStringLiteral("<p>one*****!!!two</p>\n"))));

    SetProgramFolderOverride(JoinPath(DataRoot(), QStringLiteral("nowhere")));
    auto job = Job();
    EXPECT_EQ(job.SendMail(), -1);
}

// Whatever stands where the job folder or a folder on its way belongs is said
// as what it is, with its path; the mail program is not started.
TEST_F(SchedulerMailJob, WhatStandsInPlaceOfTheJobFolderIsSaidAsWhatItIs)
{
    const QString tempData = JoinPath(DataRoot(), QStringLiteral("Temp Data"));
    struct Case {
        QString at;
        std::function<bool(const QByteArray&)> make;
        QString what;
    };
    const Case cases[] = {
        {tempData, [](const QByteArray& path) { return mkfifo(path.constData(), 0600) == 0; }, "a FIFO"},
        {JobFolder(), [](const QByteArray& path) { return mkfifo(path.constData(), 0600) == 0; }, "a FIFO"},
        {JobFolder(), [](const QByteArray& path) { return symlink("/tmp", path.constData()) == 0; }, "a symbolic link"},
        {JobFolder(),
         [](const QByteArray& path) {
             QFile file(QFile::decodeName(path));
             return file.open(QIODevice::WriteOnly);
         },
         "a file"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.at).absolutePath()));
        ASSERT_TRUE(c.make(QFile::encodeName(c.at))) << c.at.toStdString();
        auto job = Job();
        EXPECT_EQ(job.SendMail(), -1);
        EXPECT_FALSE(FakeRan());
        EXPECT_TRUE(job.m_strLastError.contains("\"" + c.at + "\" is " + c.what + ")"))
            << job.m_strLastError.toStdString();
        ASSERT_EQ(::unlink(QFile::encodeName(c.at).constData()), 0);
    }
}

// A long report that the message took over is taken back from the message for
// the job file, unit for unit, at every send of the job.
TEST_F(SchedulerMailJob, AReportTheMessageTookOverComesBackIntoTheJobFile)
{
    const QString row = QStringLiteral("<TR><TD>Jürgen Groß</TD><TD>Zażółć gęślą jaźń</TD><TD>x=y &nbsp; </TD></TR>");
    QString body = QStringLiteral("<b>Report</b><br><br><TABLE>\r\n");
    for (int i = 0; i < 2000; ++i) body += row + QStringLiteral("\r\n");
    body += QString(1500, QLatin1Char('w')) + QStringLiteral("</TABLE>\r\n");
    QString line10 = body;
    line10.replace(QStringLiteral("\r\n"), QStringLiteral("*****!!!"));

    for (const bool asUtf8 : {false, true}) {  // the body held as text, or composed as UTF-8
        auto job = Job();
        if (asUtf8)
            job.m_bodyUtf8 = body.toUtf8();
        else
            job.m_strBodyText = body;
        for (int send = 1; send <= 2; ++send) {
            EXPECT_EQ(job.SendMail(), 0) << send << asUtf8;
            EXPECT_TRUE(FakeJobBytes().endsWith(Utf16(QStringLiteral("\n") + line10 + QStringLiteral("\n"))))
                << send << asUtf8;
        }
    }
}

// When the message that took the text over is gone or changed (the archive
// keeps its bytes, say), a later send of the job fails with the reason: it
// never goes out with the default "check the attachment" text instead.
TEST_F(SchedulerMailJob, ATextThatCannotBeTakenBackIsNeverSentAsTheDefault)
{
    QString body = QStringLiteral("<b>Report</b><br><br><TABLE>\r\n");
    for (int i = 0; i < 2000; ++i) body += QStringLiteral("<TR><TD>user%1</TD></TR>\r\n").arg(i);
    body += QStringLiteral("</TABLE>\r\n");
    const QString expectedError =
        QStringLiteral("The mail's text could not be taken back from the composed message; it is not sent.");
    const std::function<void(QByteArray&)> losses[] = {
        [](QByteArray& message) { message.clear(); },
        [](QByteArray& message) { message.truncate(message.size() / 2); },
    };
    for (const bool asUtf8 : {false, true}) {
        for (size_t loss = 0; loss < std::size(losses); ++loss) {
            SCOPED_TRACE(testing::Message() << "as UTF-8 " << asUtf8 << ", loss " << loss);
            auto job = Job();
            if (asUtf8)
                job.m_bodyUtf8 = body.toUtf8();
            else
                job.m_strBodyText = body;
            ASSERT_EQ(job.SendMail(), 0);
            ASSERT_FALSE(job.m_composedMessage.isEmpty());
            losses[loss](job.m_composedMessage);
            QFile::remove(JoinPath(RecordFolder(), QStringLiteral("args.txt")));
            QFile::remove(JoinPath(RecordFolder(), QStringLiteral("job.bin")));
            for (int send = 1; send <= 2; ++send) {
                EXPECT_EQ(job.SendMail(), -1) << send;
                EXPECT_EQ(job.m_strLastError.toStdString(), expectedError.toStdString()) << send;
            }
            EXPECT_FALSE(FakeRan());
            EXPECT_EQ(job.SendWithKit(), 0);
            EXPECT_EQ(job.m_strLastError.toStdString(), expectedError.toStdString());
        }
    }
}

TEST_F(SchedulerMailJob, TwoThreadsSendOneAfterTheOther)
{
    SetFakeSleepMs(300);
    auto send = [this] {
        auto job = Job();
        EXPECT_EQ(job.SendMail(), 0);
    };
    std::thread a(send), b(send);
    a.join();
    b.join();
    QFile log(JoinPath(RecordFolder(), QStringLiteral("runs.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // start, end, start, end: the second run began only after the first had ended.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("start")) && lines[1].startsWith(QStringLiteral("end")) &&
                lines[2].startsWith(QStringLiteral("start")) && lines[3].startsWith(QStringLiteral("end")))
        << lines.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace ok::test
