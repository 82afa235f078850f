// The ledger of the mails a domain's alert run had accepted today: its bytes,
// what a new day, a write cut short and a planted link do to it.

#include "Tollwick/MailLedger.h"
#include "platform/Folders.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

namespace ok::tollwick {
namespace {

using ok::test::ReadFileBytes;
using ok::test::TempDir;
using ok::test::WriteFileBytes;

const QDate kDay(2030, 3, 10);
const LedgerKey kReport{"Notification"};
const LedgerKey kStatus{"Users mail Status"};

TEST(MailLedgerTest, EntriesSurviveAReopenTheSameDayAndAreExactBytes)
{
    TempDir root;
    // Two reminders of one user, and a name with the separators in it.
    const LedgerKey first{"Users", "CN=Ann,OU=Staff,DC=corp", 1};
    const LedgerKey second{"Users", "CN=Ann,OU=Staff,DC=corp", 2};
    const LedgerKey odd{"Users", "CN=a\tb\nc,DC=corp", 1};
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        ASSERT_TRUE(ledger.IsOpen()) << ledger.Error().toStdString();
        EXPECT_FALSE(ledger.WasSent(first));
        ASSERT_TRUE(ledger.RecordSent(kReport));
        ASSERT_TRUE(ledger.RecordSent(first));
        ASSERT_TRUE(ledger.RecordSent(odd));
        ASSERT_TRUE(ledger.RecordFailedCopy(kStatus));
    }
    const QString path = MailLedger::PathOf(root.Path(), "CORP");
    EXPECT_EQ(path, root.Path() + "/Temp Data/OKZTR Backup/MailLedger/CORP");
    EXPECT_EQ(ReadFileBytes(path), QByteArray("2030-03-10\n"
                                              "sent\tNotification\n"
                                              "sent\tUsers\tCN%3DAnn%2COU%3DStaff%2CDC%3Dcorp\t1\n"
                                              "sent\tUsers\tCN%3Da%09b%0Ac%2CDC%3Dcorp\t1\n"
                                              "failed-copy\tUsers%20mail%20Status\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    MailLedger again(root.Path(), "CORP", kDay);
    ASSERT_TRUE(again.IsOpen());
    EXPECT_TRUE(again.WasSent(kReport));
    EXPECT_TRUE(again.WasSent(first));
    EXPECT_FALSE(again.WasSent(second));
    EXPECT_TRUE(again.WasSent(odd));
    EXPECT_FALSE(again.WasSent(kStatus));
    EXPECT_TRUE(again.FailedCopyKept(kStatus));
    EXPECT_FALSE(again.FailedCopyKept(kReport));

    // Another domain has a ledger of its own.
    EXPECT_FALSE(MailLedger(root.Path(), "SALES", kDay).WasSent(kReport));
}

// Keys that differ in one field only, each looked up and recorded in turn as
// a run does, each get their own entry: none is taken for the key before it.
TEST(MailLedgerTest, KeysInTurnThatDifferInOneFieldAreEachTheirOwn)
{
    TempDir root;
    const LedgerKey keys[] = {
        {"Users", "CN=Ann,DC=corp", 1}, {"Users", "CN=Ann,DC=corp", 2},
        {"Users", "CN=Bob,DC=corp", 2}, {"Users mail Status", "CN=Bob,DC=corp", 2},
        {"Users mail Status"},          {"Notification"},
    };
    QByteArray expected = "2030-03-10\n";
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        ASSERT_TRUE(ledger.IsOpen()) << ledger.Error().toStdString();
        for (const LedgerKey& key : keys) {
            EXPECT_FALSE(ledger.WasSent(key)) << key.kind.toStdString() << key.number;
            EXPECT_FALSE(ledger.FailedCopyKept(key)) << key.kind.toStdString() << key.number;
            ASSERT_TRUE(ledger.RecordSent(key));
            EXPECT_TRUE(ledger.WasSent(key));
            EXPECT_FALSE(ledger.FailedCopyKept(key));
        }
        ASSERT_TRUE(ledger.RecordFailedCopy(keys[0]));
        EXPECT_TRUE(ledger.FailedCopyKept(keys[0]));
        EXPECT_FALSE(ledger.FailedCopyKept(keys[1]));
    }
    expected +=
        "sent\tUsers\tCN%3DAnn%2CDC%3Dcorp\t1\n"
        "sent\tUsers\tCN%3DAnn%2CDC%3Dcorp\t2\n"
        "sent\tUsers\tCN%3DBob%2CDC%3Dcorp\t2\n"
        "sent\tUsers%20mail%20Status\tCN%3DBob%2CDC%3Dcorp\t2\n"
        "sent\tUsers%20mail%20Status\n"
        "sent\tNotification\n"
        "failed-copy\tUsers\tCN%3DAnn%2CDC%3Dcorp\t1\n";
    EXPECT_EQ(ReadFileBytes(MailLedger::PathOf(root.Path(), "CORP")), expected);
}

TEST(MailLedgerTest, ANewDayStartsEmptyAndACutEntryIsNoEntry)
{
    TempDir root;
    const QString path = MailLedger::PathOf(root.Path(), "CORP");
    ASSERT_TRUE(MakeOwnerOnlyFolder(QFileInfo(path).absolutePath()));
    // Yesterday's ledger.
    ASSERT_TRUE(WriteFileBytes(path, "2030-03-09\nsent\tNotification\n"));
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        ASSERT_TRUE(ledger.IsOpen());
        EXPECT_FALSE(ledger.WasSent(kReport));
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("2030-03-10\n"));

    // A write cut short (a kill, a full disk): the cut entry counts for
    // nothing, is taken away, and the next entry starts a line of its own.
    ASSERT_TRUE(WriteFileBytes(path, "2030-03-10\nsent\tNotification\nsent\tUsers%20mail%20Sta"));
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        EXPECT_TRUE(ledger.WasSent(kReport));
        EXPECT_FALSE(ledger.WasSent(kStatus));
        ASSERT_TRUE(ledger.RecordSent(kStatus));
    }
    EXPECT_TRUE(MailLedger(root.Path(), "CORP", kDay).WasSent(kStatus));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("2030-03-10\nsent\tNotification\nsent\tUsers%20mail%20Status\n"));
}

// What is left of an entry cut short can read as another mail's entry: the
// twelfth reminder cut after its "1", the status report cut after "Users"'s
// first field. Opened again and again, such a rest never holds a mail back.
TEST(MailLedgerTest, ARestOfACutEntryNeverBecomesAnEntry)
{
    const LedgerKey firstReminder{"Users", "CN=Ann,DC=corp", 1};
    const LedgerKey bareUsers{"Users"};
    const struct {
        const char* rest;
        LedgerKey looksLike;
    } cases[] = {
        {"sent\tUsers\tCN%3DAnn%2CDC%3Dcorp\t1", firstReminder},
        {"sent\tUsers", bareUsers},
        {"failed-copy\tUsers", bareUsers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rest);
        TempDir root;
        const QString path = MailLedger::PathOf(root.Path(), "CORP");
        ASSERT_TRUE(MakeOwnerOnlyFolder(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(WriteFileBytes(path, QByteArray("2030-03-10\nsent\tNotification\n") + c.rest));
        for (int open = 0; open < 3; ++open) {
            const MailLedger ledger(root.Path(), "CORP", kDay);
            ASSERT_TRUE(ledger.IsOpen()) << ledger.Error().toStdString();
            EXPECT_TRUE(ledger.WasSent(kReport));
            EXPECT_FALSE(ledger.WasSent(c.looksLike)) << "open " << open;
            EXPECT_FALSE(ledger.FailedCopyKept(c.looksLike)) << "open " << open;
        }
        EXPECT_EQ(ReadFileBytes(path), QByteArray("2030-03-10\nsent\tNotification\n"));
    }
    // A day line cut short is no ledger of today: it starts again.
    TempDir root;
    const QString path = MailLedger::PathOf(root.Path(), "CORP");
    ASSERT_TRUE(MakeOwnerOnlyFolder(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(WriteFileBytes(path, "2030-03-10"));
    EXPECT_TRUE(MailLedger(root.Path(), "CORP", kDay).IsOpen());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("2030-03-10\n"));
}

// A full disk (here: the file size limit) ends an entry's write part-way
// while the run goes on. The part is taken back: the run's next entry starts
// its own line, and after a restart that entry is there and the cut one is not.
TEST(MailLedgerTest, AnEntryCutShortDuringARunIsTakenBack)
{
    TempDir root;
    const LedgerKey reminder{"Users", "CN=Ann,DC=corp", 1};
    const QString path = MailLedger::PathOf(root.Path(), "CORP");
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        ASSERT_TRUE(ledger.IsOpen()) << ledger.Error().toStdString();
        ASSERT_TRUE(ledger.RecordSent(kReport));
        const QByteArray whole = ReadFileBytes(path);

        // Room for 8 more bytes: "sent\tUse" of the reminder's entry.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = rlim_t(whole.size() + 8);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool cut = ledger.RecordSent(reminder);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(cut);
        EXPECT_TRUE(ledger.Error().startsWith("the mail ledger cannot be written: ")) << ledger.Error().toStdString();
        EXPECT_TRUE(ledger.IsOpen());
        EXPECT_FALSE(ledger.WasSent(reminder));
        EXPECT_EQ(ReadFileBytes(path), whole);
        ASSERT_TRUE(ledger.RecordSent(kStatus));
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("2030-03-10\nsent\tNotification\nsent\tUsers%20mail%20Status\n"));
    const MailLedger reopened(root.Path(), "CORP", kDay);
    ASSERT_TRUE(reopened.IsOpen()) << reopened.Error().toStdString();
    EXPECT_TRUE(reopened.WasSent(kReport));
    EXPECT_TRUE(reopened.WasSent(kStatus));
    EXPECT_FALSE(reopened.WasSent(reminder));
}

TEST(MailLedgerTest, NothingIsWrittenThroughALink)
{
    TempDir root;
    TempDir elsewhere;
    const QString target = elsewhere.FilePath("target");
    ASSERT_TRUE(WriteFileBytes(target, "untouched"));

    // The ledger file is a link.
    const QString path = MailLedger::PathOf(root.Path(), "CORP");
    ASSERT_TRUE(MakeOwnerOnlyFolder(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(target, path));
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        EXPECT_FALSE(ledger.IsOpen());
        EXPECT_FALSE(ledger.Error().isEmpty());
        EXPECT_FALSE(ledger.RecordSent(kReport));
    }
    // The ledger file has a second name outside (a hard link): it is not
    // emptied as another day's ledger, not appended to, not made owner-only.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(WriteFileBytes(target, "2030-03-09\nother\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    {
        MailLedger ledger(root.Path(), "CORP", kDay);
        EXPECT_FALSE(ledger.IsOpen());
        EXPECT_EQ(ledger.Error(), QStringLiteral("the mail ledger cannot be opened: it has more than one link"));
        EXPECT_FALSE(ledger.RecordSent(kReport));
    }
    EXPECT_EQ(ReadFileBytes(target), QByteArray("2030-03-09\nother\n"));
    struct stat linked {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &linked), 0);
    EXPECT_EQ(linked.st_mode & 07777, 0644u);
    ASSERT_TRUE(WriteFileBytes(target, "untouched"));

    // A folder on the way below the data root is a link.
    TempDir other;
    const QByteArray dataDir = qgetenv("OSTRIK_DATA_DIR");
    qputenv("OSTRIK_DATA_DIR", other.Path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("OSTRIK_DATA_DIR", dataDir); });
    ASSERT_TRUE(MakeOwnerOnlyFolder(other.FilePath("Temp Data")));
    ASSERT_TRUE(QFile::link(elsewhere.Path(), other.FilePath("Temp Data/OKZTR Backup")));
    EXPECT_FALSE(MailLedger(other.Path(), "CORP", kDay).IsOpen());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.FilePath("MailLedger")));
    EXPECT_EQ(ReadFileBytes(target), QByteArray("untouched"));

    // A name that is no single file name.
    EXPECT_FALSE(MailLedger(root.Path(), "../CORP", kDay).IsOpen());

    // A planted FIFO is opened without waiting and refused for what it is.
    const QString fifo = MailLedger::PathOf(root.Path(), "FIFO");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    errno = ENOENT;  // a reason left over from earlier is not given as this one's
    const MailLedger planted(root.Path(), "FIFO", kDay);
    EXPECT_FALSE(planted.IsOpen());
    EXPECT_EQ(planted.Error(), QStringLiteral("the mail ledger is not a regular file"));
}

}  // namespace
}  // namespace ok::tollwick
