// The console mail job's external-program way, the job-file bytes and the exit-code
// rules, with the recording fake as the mail program and a closed SMTP port.
#include "common/mail/MailTestSupport.h"

#include "OstrikKestrana/mail/ConsoleMailManager.h"
#include "common/mail/ExternalMailProgram.h"
#include "platform/Folders.h"
#include "platform/SafeFiles.h"

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ok::test {
namespace {

using namespace std::chrono_literals;

// Every test starts from Job(), whose server is a local port nobody listens on, so the direct SMTP
// way fails first and SendMail goes on to the fake program. Tests then compare what the fake
// recorded with the expected arguments and bytes.
class ConsoleMailJob : public MailTest {
protected:
    console::CChilyMailManager Job()
    {
        console::CChilyMailManager job;
        job.m_strSmtpServer = QStringLiteral("127.0.0.1");
        job.m_nPort = kClosedPort;
        job.m_bAuthentication = 1;
        job.m_strUserName = QStringLiteral("mailer");
        job.m_strPassword = QStringLiteral("s3cret");
        job.m_bSSL = 1;
        job.m_strSender = QStringLiteral("ok@example.org");
        // Both separators are used on purpose: the job file must carry the recipient list
        // unchanged, not split or normalised.
        job.m_strRecipients = QStringLiteral("a@example.org;b@example.org,c@example.org");
        return job;
    }
};

TEST_F(ConsoleMailJob, TestMailThroughTheProgramHasNineLinesAndTheQuotedText)
{
    auto job = Job();
    // This text acts as a marker: the program gets the fixed test sentence, in double quotes, as
    // its third argument instead of it.
    job.m_strBodyText = QStringLiteral("[OSTRIK_TEST_MAIL]");
    job.m_strSubject = QStringLiteral("Kestrana");
    EXPECT_EQ(job.SendMail(), 0);
    EXPECT_EQ(FakeArguments(),
              (QStringList{mail::OwnProgramPath(), QStringLiteral("MAIN"),
                           QStringLiteral("\"This is a test mail to check the connection with SMTP server.\"")}));
    // The flag words are compared byte for byte, so "bSSSTRUE" must keep exactly this spelling.
    // Each value ends its own line, the last one included.
    EXPECT_EQ(FakeJobBytes(), Utf16(QStringLiteral("127.0.0.1\nbAuthTRUE\nmailer\ns3cret\nbSSSTRUE\nok@example.org\n"
                                                   "a@example.org;b@example.org,c@example.org\n1\nKestrana\n")));
    EXPECT_EQ(FakeJobMode(), QStringLiteral("600"));
    EXPECT_EQ(FakeHandedJob(), FakeJobBytes());
    EXPECT_EQ(FakeFilesFolder(), QStringLiteral("none"));
    // The job file holds the password in plain text, so it must be gone by the time SendMail
    // returns.
    EXPECT_FALSE(QFileInfo::exists(JoinPath(JobFolder(), QStringLiteral("emaildatafileforMain"))));
    EXPECT_EQ(QFileInfo(JobFolder()).permissions() &
                  (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
              0);
    // The first way's failure is kept, also when a later way sent the mail.
    EXPECT_TRUE(job.m_strLastError.contains(QStringLiteral("127.0.0.1"))) << job.m_strLastError.toStdString();
    EXPECT_FALSE(job.m_strLastError.contains(QStringLiteral("s3cret")));
}

TEST_F(ConsoleMailJob, ReportMailDefaultSubjectAndAttachmentBlock)
{
    auto job = Job();
    // A flag that is off leaves an empty line in the job file instead of dropping it, so the later
    // values keep their line positions.
    job.m_bAuthentication = 0;
    job.m_bSSL = 0;
    job.m_strAttachment = WriteFile(QStringLiteral("out/Report.pdf"), "%PDF");
    job.m_strAttachmentFolder = JoinPath(DataRoot(), QStringLiteral("out"));
    EXPECT_EQ(job.SendMail(), 0);
    EXPECT_EQ(FakeFilesFolder(), job.m_strAttachmentFolder);
    EXPECT_EQ(FakeArguments().value(2),
              QStringLiteral("\"This Mail is from Ostrik Kestrana. Please check the Attachment with this Mail.\""));
    // No subject was set, so the default one fills the ninth line. The attachment block follows as
    // "@", the path and "@", with no line break after the closing "@".
    EXPECT_EQ(FakeJobBytes(),
              Utf16(QStringLiteral(
                        "127.0.0.1\n\nmailer\ns3cret\n\nok@example.org\na@example.org;b@example.org,c@example.org\n1\n"
                        "Ostrik Kestrana Report\n@\n") +
                    job.m_strAttachment + QStringLiteral("\n@")));
}

// Root's console, once the data folder is handed to the scheduler's account,
// finds the job folder that account's: the job still reaches the mail
// program, by the descriptor it inherits, and the file stays root's alone.
TEST_F(ConsoleMailJob, AJobFolderOfTheSchedulersAccountStillCarriesTheJob)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another account";
    const FileOwner scheduler{65534, 65534};
    SetNewFileOwner(scheduler);
    auto job = Job();
    const int sent = job.SendMail();
    // Reset before the first check, because a failing ASSERT leaves the test at once and would
    // skip a later reset.
    SetNewFileOwner(std::nullopt);
    EXPECT_EQ(sent, 0) << job.m_strLastError.toStdString();
    struct stat folder {};
    ASSERT_EQ(lstat(QFile::encodeName(JobFolder()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_uid, scheduler.uid);
    EXPECT_FALSE(FakeHandedJob().isEmpty());
    EXPECT_EQ(FakeHandedJob(), FakeJobBytes());
    EXPECT_EQ(FakeJobMode(), QStringLiteral("600"));
}

TEST_F(ConsoleMailJob, ExitCodeOtherThanOneFailsAndKeepsTheFirstError)
{
    // Only 1 means sent, so 0, the usual success code, must fail just like 2.
    for (int code : {0, 2}) {
        SetFakeExitCode(code);
        auto job = Job();
        EXPECT_EQ(job.SendMail(), -1) << code;
        EXPECT_TRUE(job.m_strLastError.contains(QStringLiteral("127.0.0.1:1"))) << job.m_strLastError.toStdString();
    }
}

TEST_F(ConsoleMailJob, RefusedInputsAndAnUnwritableJobFileStartNothing)
{
    auto job = Job();
    // A line break inside a value would add lines to the line-based job file and shift those after
    // it, so the send is refused.
    job.m_strRecipients = QStringLiteral("a@example.org\r\nBcc: x@example.org");
    EXPECT_EQ(job.SendMail(), -1);
    EXPECT_FALSE(job.m_strLastError.isEmpty());

    job = Job();
    job.m_strAttachment = JoinPath(DataRoot(), QStringLiteral("missing.pdf"));
    EXPECT_EQ(job.SendMail(), -1);
    EXPECT_TRUE(job.m_strLastError.contains(QStringLiteral("missing.pdf")));

    // "maildata" is a file: the job folder cannot be made, so the program is not started.
    WriteFile(QStringLiteral("Temp Data/maildata"), "x");
    job = Job();
    EXPECT_EQ(job.SendMail(), -1);
    // Checked once at the end, this covers all three sends above.
    EXPECT_FALSE(FakeRan());
}

TEST_F(ConsoleMailJob, AHungProgramIsEndedAndTheSendFails)
{
    mail::SetExternalMailProgramTimeout(300ms);
    SetFakeSleepMs(20000);
    const auto start = std::chrono::steady_clock::now();
    auto job = Job();
    EXPECT_EQ(job.SendMail(), -1);
    // The limit lies well above the 300 ms timeout but below the fake's 20 s sleep, so passing
    // shows the program was ended and not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    // The job file is removed on this failing path too.
    EXPECT_FALSE(QFileInfo::exists(JoinPath(JobFolder(), QStringLiteral("emaildatafileforMain"))));
}

}  // namespace
}  // namespace ok::test
