// The real scheduler program at its start and on its way out, without the
// test peers: the instance lock, the stop, what its lines look like.

#include "platform/Folders.h"
#include "platform/SingleInstanceLock.h"
#include "support/TestFiles.h"
#include "support/TestProcess.h"
#include "tollwick/e2e/TollwickProgram.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ok::tollwick {
namespace {

using namespace ok::test;
using namespace std::chrono_literals;

const QString kLock = QStringLiteral("Tollwick.lock");

// The program on DATA_ROOT with ENVIRONMENT, run to its end.
struct Ended {
    bool finished = false;
    int exitCode = -1;
    QString output;  // standard error
};
Ended RunToItsEnd(const QString& dataRoot, const QMap<QString, QString>& environment = {})
{
    QMap<QString, QString> env = environment;
    env.insert("OSTRIK_DATA_DIR", dataRoot);
    TestProcess program(TollwickProgramPath(), {"-v"}, env);
    Ended ended;
    if (!program.Start()) return ended;
    ended.finished = program.process.waitForFinished(10000) && program.process.exitStatus() == QProcess::NormalExit;
    ended.exitCode = program.process.exitCode();
    ended.output = QString::fromLocal8Bit(program.process.readAllStandardError());
    return ended;
}

// Only a lock that another instance holds ends the scheduler quietly; any
// other failure to open or lock it is one line naming the lock and the cause,
// and a failed end, so the service shows as failed.
TEST(TollwickStartTest, ALockThatCannotBeTakenForAnyOtherReasonIsOneLineAndAFailure)
{
    TempDir dir;
    const QString elsewhere = dir.FilePath("elsewhere");
    ASSERT_TRUE(WriteFileBytes(elsewhere, "kept"));
    struct Case {
        const char* what;
        QString dataRoot;
        std::function<void(const QString& root)> setUp;
        QString cause;  // empty: ends quietly with status 0
    } cases[] = {
        {"a file in place of the data folder", dir.FilePath("file"),
         [](const QString& root) { ASSERT_TRUE(WriteFileBytes(root, "x")); },
         "the folder %1 cannot be made (something that is not a folder is in its place)"},
        {"a file in place of a folder above it", dir.FilePath("above/root"),
         [&](const QString&) { ASSERT_TRUE(WriteFileBytes(dir.FilePath("above"), "x")); },
         "the folder %1 cannot be made (something that is not a folder is in its place)"},
        {"a link to nothing at the lock", dir.FilePath("dangling"),
         [&](const QString& root) {
             ASSERT_TRUE(QDir().mkpath(root));
             ASSERT_TRUE(QFile::link(dir.FilePath("nowhere"), JoinPath(root, kLock)));
         },
         "a symbolic link is in its place"},
        {"a link to a file at the lock", dir.FilePath("linked"),
         [&](const QString& root) {
             ASSERT_TRUE(QDir().mkpath(root));
             ASSERT_TRUE(QFile::link(elsewhere, JoinPath(root, kLock)));
         },
         "a symbolic link is in its place"},
        {"a folder at the lock", dir.FilePath("folder"),
         [](const QString& root) { ASSERT_TRUE(QDir().mkpath(JoinPath(root, kLock))); }, "Is a directory"},
        // A lock on it would not be found by the console's service check.
        {"a FIFO at the lock", dir.FilePath("fifo"),
         [](const QString& root) {
             ASSERT_TRUE(QDir().mkpath(root));
             ASSERT_EQ(::mkfifo(QFile::encodeName(JoinPath(root, kLock)).constData(), 0600), 0);
         },
         "something that is not a regular file is in its place"},
        {"held by another instance", dir.FilePath("held"),
         [](const QString& root) { ASSERT_TRUE(QDir().mkpath(root)); }, QString()},
    };
    // Root may write anywhere; any other account not into a folder without write access.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (::geteuid() != 0) {
        all.push_back({"a data folder the account may not write", dir.FilePath("closed"),
                       [](const QString& root) {
                           ASSERT_TRUE(QDir().mkpath(root));
                           ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0500), 0);
                       },
                       "Permission denied"});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        c.setUp(c.dataRoot);
        SingleInstanceLock other;
        if (c.cause.isEmpty()) {
            ASSERT_TRUE(other.Acquire(JoinPath(c.dataRoot, kLock)));
        }
        const QStringList before = QDir(c.dataRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        const Ended ended = RunToItsEnd(c.dataRoot);
        ASSERT_TRUE(ended.finished);
        if (c.cause.isEmpty()) {
            EXPECT_EQ(ended.exitCode, 0);
            EXPECT_EQ(ended.output, QString());
        } else {
            EXPECT_NE(ended.exitCode, 0);
            const QString line = QStringLiteral("Tollwick: cannot take the lock %1: %2\n")
                                     .arg(JoinPath(c.dataRoot, kLock), c.cause.arg(c.dataRoot));
            EXPECT_TRUE(ended.output.endsWith(line)) << ended.output.toStdString();
            EXPECT_EQ(ended.output.count('\n'), 1) << ended.output.toStdString();
        }
        // Nothing was made, nothing written through a link.
        EXPECT_EQ(QDir(c.dataRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        EXPECT_EQ(ReadFileBytes(elsewhere), "kept");
        EXPECT_FALSE(QFile::exists(dir.FilePath("nowhere")));
    }
}

// The program started with its standard error on a pipe nobody reads and
// that is full already: its first line of the start blocks it. A SIGTERM then
// still ends it within the stop's bound.
TEST(TollwickStartTest, ASigtermEndsItWithinTheBoundWhileItsStartIsStuck)
{
    TempDir root;
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK), 0);
    const char block[4096] = {};
    while (::write(pipeEnds[1], block, sizeof block) > 0) {
    }
    ASSERT_EQ(errno, EAGAIN);
    // The program's end must block, as a full journal stream would.
    ASSERT_EQ(::fcntl(pipeEnds[1], F_SETFL, 0), 0);

    std::vector<QByteArray> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!QByteArray(*e).startsWith("OSTRIK_DATA_DIR=")) environment.emplace_back(*e);
    }
    environment.push_back("OSTRIK_DATA_DIR=" + QFile::encodeName(root.Path()));
    std::vector<char*> envp;
    for (QByteArray& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray program = QFile::encodeName(TollwickProgramPath());
    QByteArray verbose = "-v";
    char* argv[] = {program.data(), verbose.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    ASSERT_EQ(spawned, 0);

    // Its lock held, its stop handling is in place; a moment later it is stuck in its first line.
    QElapsedTimer starting;
    starting.start();
    while (SingleInstanceLock::HolderOf(JoinPath(root.Path(), kLock)) != pid && starting.elapsed() < 10000)
        std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(500ms);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended before the stop";
    ::kill(pid, SIGTERM);
    QElapsedTimer took;
    took.start();
    pid_t ended = 0;
    // The stop's bound is 9 s; 15 s, as for every other stop the tests wait for.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && took.elapsed() < 15000) std::this_thread::sleep_for(50ms);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(pipeEnds[0]);
    ASSERT_EQ(ended, pid) << "still running 15 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Where no journal stamps its lines (the background process's Tollwick.out),
// each begins with the local date and time; lines that go to the journal
// (systemd names their stream in JOURNAL_STREAM) stay as they are.
TEST(TollwickStartTest, LinesOutsideTheJournalBeginWithTheLocalDateAndTime)
{
    TempDir root;
    const QString out = root.FilePath("Tollwick.out");
    ASSERT_TRUE(WriteFileBytes(out, ""));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &info), 0);
    const QString thisFile = QStringLiteral("%1:%2").arg(qulonglong(info.st_dev)).arg(qulonglong(info.st_ino));
    const QRegularExpression stamped(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) Tollwick: "));

    struct Case {
        const char* what;
        QString journalStream;
        bool stamped;
    } cases[] = {
        {"a file", QString(), true},
        {"another stream is the journal", thisFile + "1", true},
        {"the journal", thisFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileBytes(out, ""));
        QMap<QString, QString> environment{{"OSTRIK_DATA_DIR", root.FilePath("data")}};
        if (!c.journalStream.isEmpty()) environment.insert("JOURNAL_STREAM", c.journalStream);
        TestProcess program(TollwickProgramPath(), {"-v"}, environment);
        program.process.setStandardErrorFile(out, QIODevice::Append);
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_TRUE(program.Start());
        QElapsedTimer waited;
        waited.start();
        while (!ReadFileBytes(out).contains("started on") && waited.elapsed() < 10000)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(program.Terminate());
        const QStringList lines = QString::fromLocal8Bit(ReadFileBytes(out)).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();  // started on ..., stopped
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = stamped.match(line);
            EXPECT_EQ(match.hasMatch(), c.stamped) << line.toStdString();
            if (c.stamped) {
                const QDateTime at = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                EXPECT_GE(at, started) << line.toStdString();
                EXPECT_LE(at, QDateTime::currentDateTime()) << line.toStdString();
            } else {
                EXPECT_TRUE(line.startsWith("Tollwick: ")) << line.toStdString();
            }
        }
    }
}

// A certificate rule that lets libldap go on with a certificate it could not
// verify is said in the journal at each start, whatever else is set. A value
// libldap does not know (a typing slip) leaves its check as it was: no warning.
TEST(TollwickStartTest, AWeakCertificateRuleIsWarnedOfAtEachStart)
{
    TempDir root;
    struct Case {
        QString value;  // empty: unset
        bool warned;
    } cases[] = {
        {"never", true},   {"allow", true},   {"try", true},      {"Never", true},   {"TRY", true},
        {"demnad", false}, {"demand", false}, {"hard", false},    {"DEMAND", false}, {"yes", false},
        {"no", false},     {" never", false}, {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TestProcess program(TollwickProgramPath(), {"-v"}, {{"OSTRIK_DATA_DIR", root.Path()}});
        QProcessEnvironment environment = program.process.processEnvironment();
        environment.remove("LDAPTLS_REQCERT");
        if (!c.value.isEmpty()) environment.insert("LDAPTLS_REQCERT", c.value);
        program.process.setProcessEnvironment(environment);
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitForOutput([](const QString& output) { return output.contains("started on"); }, 10000))
            << program.output.toStdString();
        EXPECT_TRUE(program.Terminate());
        const QString warning = QStringLiteral(
                                    "Tollwick: warning: LDAPTLS_REQCERT is \"%1\": the domain controllers' "
                                    "certificates are not fully checked; set it to \"demand\" or take it out of the "
                                    "scheduler service's environment")
                                    .arg(c.value);
        EXPECT_EQ(program.output.count("LDAPTLS_REQCERT"), c.warned ? 1 : 0) << program.output.toStdString();
        if (c.warned) {
            EXPECT_TRUE(program.output.contains(warning)) << program.output.toStdString();
        }
    }
}

}  // namespace
}  // namespace ok::tollwick
