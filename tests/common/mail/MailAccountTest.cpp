// The two readings of a stored mail account's switches and port.
#include "common/mail/MailAccount.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace ok::mail {
namespace {

// Runs the same stored texts through both readings, since a value one program takes as yes can
// leave the other on its default. The editor's defaults are authentication on, SSL off and port
// 25.
TEST(MailAccount, EachProgramReadsTheSwitchesAndThePortItsOwnWay)
{
    struct Case {
        const char* auth;
        const char* ssl;
        const char* port;
        bool schedulerAuth, schedulerSsl;
        int schedulerPort;
        bool editorAuth, editorSsl;
        int editorPort;
    };
    // For ports, " 2525x" gives 2525 in both readings: the leading blank and the trailing letter
    // are ignored. An empty port becomes 0 for the scheduler but 25 in the editor.
    const Case cases[] = {
        {"Yes", "Yes", "587", true, true, 587, true, true, 587},
        {"No", "No", "25", false, false, 25, false, false, 25},
        // Any case is yes to the scheduler; the editor keeps its defaults.
        {"yes", "YES", "465", true, true, 465, true, false, 465},
        // Neither word: off to the scheduler, the defaults in the editor.
        {"", "", "", false, false, 0, true, false, 25},
        {"Y", "on", " 2525x", false, false, 2525, true, false, 2525},
    };
    for (const Case& c : cases) {
        // Names the failing row by its three inputs, as the checks below are the same for each
        // row.
        SCOPED_TRACE(std::string(c.auth) + "|" + c.ssl + "|" + c.port);
        const EmailSettingFile stored{"smtp.example.org", c.port, c.auth, "mailer", "pw", c.ssl, "ok@example.org"};
        const MailAccount scheduler = MailAccountFrom(stored, MailAccountReading::Scheduler);
        EXPECT_EQ(scheduler, (MailAccount{"smtp.example.org", c.schedulerPort, c.schedulerAuth, "mailer", "pw",
                                          c.schedulerSsl, "ok@example.org"}));
        const MailAccount editor = MailAccountFrom(stored, MailAccountReading::ConsoleEditor);
        EXPECT_EQ(editor.authentication, c.editorAuth);
        EXPECT_EQ(editor.ssl, c.editorSsl);
        EXPECT_EQ(editor.port, c.editorPort);
    }
}

TEST(MailAccount, ReadFromTheStoredFileWithThePasswordInClear)
{
    const test::TempDir root;
    const QString path = root.FilePath("selectEmailsettingfile");
    // Before the file exists there is no account at all, not one filled with defaults.
    EXPECT_FALSE(ReadMailAccount(path, MailAccountReading::Scheduler).has_value());
    ASSERT_TRUE(WriteEmailSettingFile(
        path, EmailSettingFile{"smtp.example.org", "587", "Yes", "mailer", "p;w 1", "No", "ok@example.org"}));
    // The semicolon and the blank in the password must survive storing and reading unchanged. An
    // empty result would also fail this comparison.
    EXPECT_EQ(ReadMailAccount(path, MailAccountReading::Scheduler),
              (MailAccount{"smtp.example.org", 587, true, "mailer", "p;w 1", false, "ok@example.org"}));
}

}  // namespace
}  // namespace ok::mail
