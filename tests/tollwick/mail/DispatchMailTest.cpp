// The dispatcher with the recording fake as the mail program and a closed SMTP port.
#include "common/mail/MailTestSupport.h"

#include "Tollwick/mail/MailDispatcher.h"
#include "platform/Folders.h"
#include "platform/Utf16LineFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace ok::test {
namespace {

// Sends mails through tollwick::DispatchMail and compares the return value, the job the fake
// program recorded, the copies under Success and Failed, and the callbacks with what is expected.
// A test picks the outcome with SetFakeExitCode (1 counts as sent, 2 as failed), then calls
// Dispatch, then reads the results back through Archived, ArchivedBytes and JobLines. The two
// callbacks kept as members must be set before Dispatch, and they stay in force for later calls
// until replaced. The file name of an archived copy is also checked by itself, with a fixed time.
class DispatchMailTest : public MailTest {
protected:
    QString ArchiveRoot() const { return JoinPath(DataRoot(), QStringLiteral("AlertDatafiles/CONTOSO")); }
    void SetUp() override
    {
        MailTest::SetUp();
        // Only the archive root is made here. Success and Failed are left to the dispatcher, so
        // that tests can see whether and when it makes them.
        QDir().mkpath(ArchiveRoot());
    }
    // Each index of lists6 is one kind of report, and the defaults describe a plain mail to two
    // recipients. Without places each call gets a new MailPlaces, so nothing remembered about the
    // archive folder carries over from one mail to the next.
    bool Dispatch(const QStringList (&lists6)[6], const QString& kind, bool attachments,
                  const QString& ssl = QStringLiteral("No"), const QString& auth = QStringLiteral("No"),
                  const QString& port = QStringLiteral("1"),
                  const QString& to = QStringLiteral("a@example.org;b@example.org"),
                  std::function<void()> accepted = {}, const tollwick::MailPlaces* places = nullptr)
    {
        // The switches and the port as the settings file holds them, read the scheduler's way.
        const EmailSettingFile stored{
            QStringLiteral("127.0.0.1"),     port, auth, QStringLiteral("mailer"), QStringLiteral("pw"), ssl,
            QStringLiteral("ok@example.org")};
        tollwick::OutgoingMail mail;
        mail.account = mail::MailAccountFrom(stored, mail::MailAccountReading::Scheduler);
        mail.to = to;
        mail.subject = QStringLiteral("Subject");
        // A report mail has no text of its own; the default "Please check the Attachment" sentence
        // then appears as the tenth line of the job.
        mail.body = attachments ? QString() : QStringLiteral("<p>Hello</p>");
        // The index is kept, because the order of the kinds decides the order of the attachments
        // in the job.
        std::copy(std::begin(lists6), std::end(lists6), mail.attachments.begin());
        mail.kind = kind;
        mail.carriesReportFiles = attachments;
        mail.accepted = std::move(accepted);
        mail.failedCopyKept = failedCopyKept;
        mail.copyNotKept = copyNotKept;
        return tollwick::DispatchMail(mail, places ? *places : tollwick::MailPlaces{DataRoot(), ArchiveRoot()});
    }
    std::function<void()> failedCopyKept;             // handed to every mail of Dispatch
    std::function<void(const QString&)> copyNotKept;  // likewise
    QStringList Archived(const QString& outcome) const
    {
        // A folder that is missing, or a plain file standing in its place, gives an empty list, so
        // tests can count copies without first asking whether the folder exists.
        return QDir(JoinPath(ArchiveRoot(), outcome)).entryList(QDir::Files, QDir::Name);
    }
    // The split keeps empty parts: a job that ends in a newline gives one more, empty, entry at
    // the end.
    QStringList JobLines() const { return Utf16LineFile::Decode(FakeJobBytes()).split(QLatin1Char('\n')); }
    QByteArray ArchivedBytes(const QString& outcome) const
    {
        // With several copies this reads the first by name. With none the open fails and the
        // result is empty, so a contains() check on it fails cleanly.
        QFile file(JoinPath({ArchiveRoot(), outcome, Archived(outcome).value(0)}));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(DispatchMailTest, ReportMailAttachesInKindOrderArchivesAndRemovesTheTestFolder)
{
    QStringList lists[6];
    const char* names[6] = {"never.csv", "next.csv", "expired.csv", "soon.pdf", "failures.html", "changed.csv"};
    // Filled back to front, so the order in the job file comes from the kinds, not from creation.
    for (int i = 5; i >= 0; --i)
        lists[i] << WriteFile(QStringLiteral("test/") + QLatin1String(names[i]), QByteArray("data ") + names[i]);
    EXPECT_TRUE(Dispatch(lists, QStringLiteral("Weekly audit"), true));

    const QStringList lines = JobLines();
    // Ten lines of mail data, an "@", six paths and a closing "@" make 18. The paths are therefore
    // at indexes 11 to 16.
    ASSERT_EQ(lines.size(), 18);
    EXPECT_EQ(lines[9],
              QStringLiteral("This Mail is from Ostrik Kestrana. Please check the Attachment with this mail."));
    EXPECT_EQ(lines[6], QStringLiteral("a@example.org;b@example.org"));  // handed on unchanged
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(lines[11 + i].endsWith(QLatin1String(names[i]))) << i;
    // The mail program gets the job open, and the report folder as the one place it may attach from.
    EXPECT_EQ(FakeHandedJob(), FakeJobBytes());
    EXPECT_EQ(FakeFilesFolder(), JoinPath(DataRoot(), QStringLiteral("test")));

    EXPECT_FALSE(QFileInfo::exists(JoinPath(DataRoot(), QStringLiteral("test"))));
    ASSERT_EQ(Archived(QStringLiteral("Success")).size(), 1);
    EXPECT_TRUE(Archived(QStringLiteral("Success"))[0].startsWith(QStringLiteral("Weekly audit ")));
    const QByteArray copy = ArchivedBytes(QStringLiteral("Success"));
    // The job keeps the semicolon between the recipients, while the archived message has them as a
    // comma-separated header.
    EXPECT_TRUE(copy.contains("To: a@example.org, b@example.org"));
    EXPECT_TRUE(copy.contains("filename=changed.csv"));
    // The 18 bytes of this file become 24 base64 characters without padding, short enough to stand
    // unbroken on one line of the message.
    EXPECT_TRUE(copy.contains(QByteArray("data failures.html").toBase64()));  // taken before test/ was removed
    EXPECT_TRUE(copy.contains("text/plain"));
}

TEST_F(DispatchMailTest, FailedSendGoesToFailedAndTheTestFolderIsStillRemoved)
{
    SetFakeExitCode(2);
    QStringList lists[6];
    lists[3] << WriteFile(QStringLiteral("test/soon.csv"), "x");
    EXPECT_FALSE(Dispatch(lists, QStringLiteral("Nightly"), true));
    EXPECT_FALSE(QFileInfo::exists(JoinPath(DataRoot(), QStringLiteral("test"))));
    EXPECT_EQ(Archived(QStringLiteral("Failed")).size(), 1);
    EXPECT_TRUE(Archived(QStringLiteral("Success")).isEmpty());
}

// What must outlive a kill is recorded the moment the server took the mail:
// before its copy is kept and its scratch folder removed; never for a failure.
TEST_F(DispatchMailTest, AcceptanceIsToldBeforeTheCopyAndTheScratchFolder)
{
    const struct {
        int exitCode;
        bool sent;
    } cases[] = {{1, true}, {2, false}};
    for (const auto& c : cases) {
        SetFakeExitCode(c.exitCode);
        QStringList lists[6];
        lists[3] << WriteFile(QStringLiteral("test/soon.csv"), "x");
        int told = 0;
        // Both flags start at the opposite of what is expected, so a callback that never runs
        // cannot pass for one that ran at the right moment.
        bool copyKeptBefore = true;
        bool scratchLeftBefore = false;
        const auto accepted = [&] {
            ++told;
            copyKeptBefore = !Archived(QStringLiteral("Success")).isEmpty();
            scratchLeftBefore = QFileInfo::exists(JoinPath(DataRoot(), QStringLiteral("test")));
        };
        EXPECT_EQ(Dispatch(lists, QStringLiteral("Told %1").arg(c.exitCode), true, QStringLiteral("No"),
                           QStringLiteral("No"), QStringLiteral("1"), QStringLiteral("a@example.org"), accepted),
                  c.sent);
        // Exit code 1 must call back exactly once, exit code 2 not at all.
        EXPECT_EQ(told, c.sent ? 1 : 0) << c.exitCode;
        if (c.sent) {
            EXPECT_FALSE(copyKeptBefore);
            EXPECT_TRUE(scratchLeftBefore);
            EXPECT_EQ(Archived(QStringLiteral("Success")).size(), 1);
        }
    }
}

// The caller hears of a failed mail's copy only when it was written: a
// failure that kept no copy (something in the way of Failed/, a full disk)
// leaves the next failure to keep one.
TEST_F(DispatchMailTest, AFailedCopyIsToldOnlyWhenItWasWritten)
{
    const struct {
        const char* what;
        bool plantFile;  // a file where the folder Failed should be
        bool fullDisk;   // no file may grow past 1 byte
        int exitCode;
        // Serves twice: as the number of callbacks and as the number of copies found in Failed.
        int told;
    } cases[] = {
        {"a file in the way", true, false, 2, 0},
        {"a full disk", false, true, 2, 0},
        {"nothing in the way", false, false, 2, 1},
        {"a mail that was sent", false, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(ArchiveRoot()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ArchiveRoot()));
        if (c.plantFile) WriteFile(QStringLiteral("AlertDatafiles/CONTOSO/Failed"), "x");
        SetFakeExitCode(c.exitCode);
        int told = 0;
        // Refers to this round's counter, so it has to be set anew before every Dispatch of the
        // loop.
        failedCopyKept = [&] { ++told; };
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the file size limit raises SIGXFSZ, which would end the test program.
        // Ignored, the write fails with an error instead, much as on a full disk.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fullDisk) {
            struct rlimit tiny = saved;
            // Only the soft limit is lowered; the hard one stays, so the old value can be set
            // again without privileges.
            tiny.rlim_cur = 1;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        }
        QStringList lists[6];
        const bool sent = Dispatch(lists, QStringLiteral("Notification"), false);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // The limit and the signal setting hold for the whole process, so both are put back before
        // anything else writes a file.
        std::signal(SIGXFSZ, previous);
        EXPECT_EQ(sent, c.exitCode == 1);
        EXPECT_EQ(told, c.told);
        // For the full disk this also means that no partly written copy is left behind.
        EXPECT_EQ(Archived(QStringLiteral("Failed")).size(), c.told);
    }
}

TEST_F(DispatchMailTest, AMissingReportFileFailsTheSendWithoutStartingTheProgram)
{
    QStringList lists[6];
    lists[0] << WriteFile(QStringLiteral("test/never.csv"), "x")
             << JoinPath(DataRoot(), QStringLiteral("test/gone.pdf"));
    // One missing file is enough to fail the send, although never.csv exists. The failed copy is
    // still kept, with the file that could be read.
    EXPECT_FALSE(Dispatch(lists, QStringLiteral("Nightly"), true));
    EXPECT_FALSE(FakeRan());
    EXPECT_EQ(Archived(QStringLiteral("Failed")).size(), 1);
    EXPECT_TRUE(ArchivedBytes(QStringLiteral("Failed")).contains("filename=never.csv"));
}

TEST_F(DispatchMailTest, UsersMailsAreNeverArchivedAndNamesNeverCollide)
{
    QStringList lists[6];
    EXPECT_TRUE(Dispatch(lists, QStringLiteral("Users"), false));
    // A mail of the kind "Users" leaves no copy, yet the archive folder is made for it.
    EXPECT_TRUE(QFileInfo(JoinPath(ArchiveRoot(), QStringLiteral("Success"))).isDir());
    EXPECT_TRUE(Archived(QStringLiteral("Success")).isEmpty());

    // Sent in quick succession, these may fall into the same millisecond; three files must remain,
    // none overwritten by another.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Dispatch(lists, QStringLiteral("Notification"), false));
    const QStringList names = Archived(QStringLiteral("Success"));
    ASSERT_EQ(names.size(), 3);
    for (const QString& name : names) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Notification ")) && name.endsWith(QStringLiteral(".eml")));
        EXPECT_FALSE(name.contains(QLatin1Char(':')));
    }
    EXPECT_TRUE(ArchivedBytes(QStringLiteral("Success")).contains("text/html"));
    // Not a mail with attachments: the program's job has no "@" block and test/ stays.
    EXPECT_EQ(JobLines().size(), 11);
}

// A copy that was to be kept and is not (a link or a FIFO where an archive
// folder belongs, a full disk) is told with the folder and the cause; the
// mail goes out all the same. A mail that keeps no copy tells nothing.
TEST_F(DispatchMailTest, ACopyNotKeptIsToldWithItsFolder)
{
    // The target of the planted links. It has to stay empty, which shows that no copy was written
    // through a link.
    const QTemporaryDir outside;
    const QString success = JoinPath(ArchiveRoot(), QStringLiteral("Success"));
    const struct {
        const char* what;
        std::function<bool()> plant;
        const char* kind;
        int exitCode;
        QString told;  // empty: nothing
    } cases[] = {
        {"a link in place of Success", [&] { return QFile::link(outside.path(), success); }, "Notification", 1,
         "\"" + success + "\" is a symbolic link, where a folder of the archive belongs"},
        {"a link in place of the domain's archive",
         [&] { return QDir(ArchiveRoot()).removeRecursively() && QFile::link(outside.path(), ArchiveRoot()); },
         "Notification", 1, "\"" + ArchiveRoot() + "\" is a symbolic link, where a folder of the archive belongs"},
        {"a FIFO in place of Failed",
         [&] { return ::mkfifo(QFile::encodeName(JoinPath(ArchiveRoot(), "Failed")).constData(), 0600) == 0; },
         "Users mail Status", 2,
         "\"" + JoinPath(ArchiveRoot(), "Failed") + "\" is a FIFO, where a folder of the archive belongs"},
        {"a full disk", [] { return true; }, "Notification", 2, "could not be written in full"},
        {"a reminder keeps no copy", [&] { return QFile::link(outside.path(), success); }, "Users", 1, QString()},
        {"nothing in the way", [] { return true; }, "Notification", 1, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier round may have left a link here. It must go first, since removeRecursively
        // would follow it and empty the folder it points to. On a real folder this call fails and
        // changes nothing.
        QFile::remove(ArchiveRoot());
        QDir(ArchiveRoot()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ArchiveRoot()));
        ASSERT_TRUE(c.plant());
        // The case is recognised by its text, so a change of the wording in the table has to be
        // made here too.
        const bool fullDisk = QByteArray(c.what) == "a full disk";
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (fullDisk) {
            struct rlimit none = saved;
            none.rlim_cur = 0;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
        }
        SetFakeExitCode(c.exitCode);
        QStringList told;
        copyNotKept = [&told](const QString& why) { told << why; };
        QStringList lists[6];
        const bool sent = Dispatch(lists, QLatin1String(c.kind), false);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        // The callback refers to this round's list, which ends with the round.
        copyNotKept = {};
        EXPECT_EQ(sent, c.exitCode == 1);
        EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        if (c.told.isEmpty()) {
            EXPECT_EQ(told, QStringList());
        } else {
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(c.told)) << told[0].toStdString();
        }
    }
    QFile::remove(ArchiveRoot());
}

// A run's reminders make the archive folder once, not again for every mail;
// a mail whose copy is kept makes it whenever it is missing, and the next
// run's places make it anew.
TEST_F(DispatchMailTest, RemindersMakeTheArchiveFolderOnceARunAndAKeptCopyAlways)
{
    QStringList lists[6];
    const QString success = JoinPath(ArchiveRoot(), QStringLiteral("Success"));
    const auto send = [&](const char* kind, const tollwick::MailPlaces& places) {
        return Dispatch(lists, QLatin1String(kind), false, QStringLiteral("No"), QStringLiteral("No"),
                        QStringLiteral("1"), QStringLiteral("a@example.org"), {}, &places);
    };
    // One object stands for one run: that the folder was already made is remembered with it, not
    // with the fixture.
    const tollwick::MailPlaces run{DataRoot(), ArchiveRoot()};
    EXPECT_TRUE(send("Users", run));
    EXPECT_TRUE(QFileInfo(success).isDir());
    // Removing the folder between mails shows who makes it again: the second reminder with the
    // same places does not, the notification does.
    ASSERT_TRUE(QDir(success).removeRecursively());
    EXPECT_TRUE(send("Users", run));
    EXPECT_FALSE(QFileInfo::exists(success));
    EXPECT_TRUE(send("Notification", run));
    EXPECT_EQ(Archived(QStringLiteral("Success")).size(), 1);

    ASSERT_TRUE(QDir(success).removeRecursively());
    // New places remember nothing, so even a reminder makes the folder again.
    EXPECT_TRUE(send("Users", tollwick::MailPlaces{DataRoot(), ArchiveRoot()}));
    EXPECT_TRUE(QFileInfo(success).isDir());
}

TEST_F(DispatchMailTest, YesNoAndPortTexts)
{
    struct Case {
        const char* ssl;
        const char* auth;
        const char* port;
        const char* line2;
        const char* line5;
        const char* line8;
    };
    // Only a full "yes", in any case, switches an option on; "Y" does not. The port is read from
    // its leading digits: "25x" gives 25 and an empty text gives 0.
    const Case cases[] = {
        {"yes", "YES", "587", "bAuthTRUE", "bSSSTRUE", "587"},
        {"Y", "", "", "", "", "0"},
        {"No", "Yes", "25x", "bAuthTRUE", "", "25"},
    };
    QStringList lists[6];
    for (const Case& c : cases) {
        // The result is left aside, since only the job's lines matter here.
        Dispatch(lists, QStringLiteral("Users"), false, QString::fromLatin1(c.ssl), QString::fromLatin1(c.auth),
                 QString::fromLatin1(c.port));
        const QStringList lines = JobLines();
        // The fields count lines from one, the list from zero: line2 is at index 1, line5 at 4 and
        // line8 at 7.
        EXPECT_EQ(lines.value(1), QLatin1String(c.line2)) << c.ssl << c.auth << c.port;
        EXPECT_EQ(lines.value(4), QLatin1String(c.line5)) << c.ssl;
        EXPECT_EQ(lines.value(7), QLatin1String(c.line8)) << c.port;
    }
}

TEST(ArchiveFileName, DayMonthYearAndTimeWithoutLeadingZeros)
{
    // 7 March 2026, 9:05:04 and 12 milliseconds: no part is padded, so the name ends in 9-5-4-12
    // and not in 09-05-04-012.
    const QDateTime t(QDate(2026, 3, 7), QTime(9, 5, 4, 12));
    EXPECT_EQ(tollwick::ArchiveFileName(QStringLiteral("Notification"), t),
              QStringLiteral("Notification 7-3-2026,9-5-4-12.eml"));
    // A number as third argument is added as "_2" before the extension, which keeps apart names
    // made for the same moment.
    EXPECT_EQ(tollwick::ArchiveFileName(QStringLiteral("Users mail Status"), t, 2),
              QStringLiteral("Users mail Status 7-3-2026,9-5-4-12_2.eml"));
}

}  // namespace
}  // namespace ok::test
