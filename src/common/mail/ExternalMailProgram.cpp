/*
 * Sends a mail by writing it to a job file, running a separate program on that file and judging
 * the result by the exit code. SendThroughExternalProgram prepares the file and the open
 * descriptors, and RunProgramAndWait starts the child, waits with a deadline and ends its process
 * group when time runs out. The child is reaped only after the last signal to it, and the job file
 * is removed only after the run. The timeout is a process-wide value that is read at the start of
 * each run.
 */
#include "common/mail/ExternalMailProgram.h"

#include "common/mail/MailJobFile.h"
#include "platform/Folders.h"
#include "platform/SafeFiles.h"
#include "platform/StopRequest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <optional>
#include <vector>

extern char** environ;

namespace ok::mail {

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::minutes(10);
// How much of a program's standard error is kept: enough for its reasons, not
// enough for a runaway program to fill the journal.
constexpr qsizetype kErrorOutputLimit = 4096;
// Zero stands for "not set" and selects kDefaultTimeout. A change does not affect a program
// already being waited for, since the wait works with the value passed at its start.
std::atomic<long long> g_timeoutMs{0};

// Ties the attribute object to a scope, so that every return path destroys it once. A copy would
// destroy the same object twice, hence the deleted copy operations.
struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes() { posix_spawnattr_init(&attr); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Collects the descriptor steps that posix_spawn carries out in the child, in the order they were
// added. This process's own descriptors are not changed by them.
struct SpawnFileActions {
    posix_spawn_file_actions_t actions;
    SpawnFileActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
};

// An anonymous file that takes a child's standard error: unlike a pipe it
// never fills up and stalls the child while nobody reads.
class CapturedOutput {
public:
    // The child gets this file only as its standard error, because the duplicate made there does
    // not carry the close-on-exec flag. If creation fails the descriptor is -1: the child then
    // keeps our standard error and Text returns an empty string.
    CapturedOutput() : m_fd(memfd_create("mail-program-stderr", MFD_CLOEXEC)) {}
    ~CapturedOutput()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    int Fd() const { return m_fd; }
    // The first bytes written, each line trimmed, empty lines dropped, joined by " | ".
    QString Text() const
    {
        struct stat info {};
        if (m_fd < 0 || fstat(m_fd, &info) != 0 || info.st_size <= 0) return {};
        QByteArray bytes(static_cast<qsizetype>(std::min<off_t>(info.st_size, kErrorOutputLimit)), '\0');
        // The child's duplicate shares the file offset, which stands after what it wrote, so the
        // read names offset 0 explicitly. Of 10000 bytes written, the first 4096 are read, and the
        // last line may be cut short.
        const ssize_t n = pread(m_fd, bytes.data(), static_cast<size_t>(bytes.size()), 0);
        if (n <= 0) return {};
        bytes.truncate(n);
        QStringList lines;
        for (const QByteArray& line : bytes.split('\n'))
            if (const QString text = QString::fromLocal8Bit(line).trimmed(); !text.isEmpty()) lines << text;
        return lines.join(QStringLiteral(" | "));
    }

private:
    int m_fd;
};

// Waits for PID to end until DEADLINE; true when it ended. The child is left
// unreaped (a zombie keeps its process id), so that nothing can signal a
// process that took over the id meanwhile.
bool WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
    // The pause doubles from 200 microseconds until it reaches 51.2 milliseconds and then stays
    // there. A short run is noticed quickly, a long one costs few wake-ups, and the deadline is
    // overrun by about one pause at most.
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        siginfo_t info{};
        // While the child still runs, WNOHANG makes the call succeed with si_pid left at zero, so
        // the process id has to be compared as well.
        const int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) return true;
        // Other errors, such as having no such child, would not go away by waiting, so they count
        // as ended.
        if (r < 0 && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
}

// Reaps PID, which has ended or been killed; its exit status.
int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The folder a caller made for a mail's files, opened without following a
// link: below the data root no component at all, elsewhere (the console's
// private temporary folder) the folder itself.
FileDescriptor OpenFilesFolder(const QString& folder, QString* why)
{
    const QString root = QDir::cleanPath(QFileInfo(DataRoot()).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The slash keeps a sibling apart: with the root "/data", the path "/data2/x" is not below it.
    // Cleaning both paths first resolves ".." before they are compared.
    if (path.startsWith(root + QLatin1Char('/'))) return OpenFolderNoFollow(path, false, why);
    FileDescriptor opened(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Opening a symbolic link with these flags can report either of the two codes, so they share
    // one message.
    if (!opened.IsOpen() && why)
        *why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("it is a symbolic link or not a folder")
                                                  : ErrnoText(errno);
    return opened;
}

}  // namespace

std::chrono::milliseconds ExternalMailProgramTimeout()
{
    const long long ms = g_timeoutMs.load();
    return ms > 0 ? std::chrono::milliseconds(ms) : kDefaultTimeout;
}

void SetExternalMailProgramTimeout(std::chrono::milliseconds timeout) { g_timeoutMs.store(timeout.count()); }

QString ExternalMailProgramPath() { return JoinPath(ProgramFolder(), QStringLiteral("Quillary")); }

QString OwnProgramPath()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the length it returns is what bounds the text.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromLocal8Bit(buffer, n) : QString();
}

ProgramRun RunProgramAndWait(const QString& program, const QStringList& argv, std::chrono::milliseconds timeout,
                             bool captureErrorOutput, const ChildHandOver& handOver)
{
    ProgramRun run;
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> args;
    for (const QString& arg : argv) args.push_back(arg.toLocal8Bit());
    std::vector<char*> argPointers;
    // The pointers refer into args, which must stay unchanged and alive until posix_spawn returns.
    // The null pointer after them marks the end of the list.
    for (QByteArray& arg : args) argPointers.push_back(arg.data());
    argPointers.push_back(nullptr);

    SpawnAttributes spawn;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Blocked and ignored signals survive the start of a new program. Without the empty mask and
    // these defaults, a SIGTERM blocked or ignored here would have no effect on the child at the
    // timeout.
    for (int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGALRM}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&spawn.attr, &none);
    posix_spawnattr_setsigdefault(&spawn.attr, &defaults);
    // Zero makes the child the leader of a new group whose id equals its process id. The kill
    // calls on -pid below depend on that.
    posix_spawnattr_setpgroup(&spawn.attr, 0);
    posix_spawnattr_setflags(&spawn.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    SpawnFileActions files;
    std::optional<CapturedOutput> captured;
    if (captureErrorOutput) {
        captured.emplace();
        if (captured->Fd() >= 0) posix_spawn_file_actions_adddup2(&files.actions, captured->Fd(), STDERR_FILENO);
    }
    // A descriptor duplicated onto itself loses its close-on-exec flag in the child only.
    for (int fd : handOver.descriptors) posix_spawn_file_actions_adddup2(&files.actions, fd, fd);
    std::vector<QByteArray> environment;
    std::vector<char*> environmentPointers;
    // With no variables to hand over, the pointer list stays empty and the child gets our
    // environment unchanged.
    if (!handOver.environment.isEmpty()) {
        // The comparison includes the equals sign, so handing over "A" drops an inherited "A=1"
        // but keeps "AB=1". Dropping it leaves one value for the name.
        const auto handed = [&](const QByteArray& entry) {
            return std::any_of(handOver.environment.begin(), handOver.environment.end(),
                               [&](const auto& variable) { return entry.startsWith(variable.first + '='); });
        };
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!handed(QByteArray(*entry))) environment.emplace_back(*entry);
        }
        for (const auto& [name, value] : handOver.environment) environment.push_back(name + '=' + value);
        for (QByteArray& entry : environment) environmentPointers.push_back(entry.data());
        environmentPointers.push_back(nullptr);
    }
    const auto takeOutput = [&] {
        if (captured) run.errorOutput = captured->Text();
    };

    pid_t pid = 0;
    // The file to run comes from path and not from argument 0, so the two may differ. A failure is
    // returned as the error number itself, which is why rc and not errno is reported.
    const int rc = posix_spawn(&pid, path.constData(), &files.actions, &spawn.attr, argPointers.data(),
                               environmentPointers.empty() ? environ : environmentPointers.data());
    if (rc != 0) {
        run.error = QStringLiteral("The mail program \"%1\" cannot be started: %2")
                        .arg(program, QString::fromLocal8Bit(std::strerror(rc)));
        return run;
    }
    run.started = true;

    // Declared outside the block so that stopEnds is gone before Reap. Once the child is reaped
    // its id can be given to another process, and a signal to that group would hit the wrong one.
    bool ended = false;
    {
        // A stop of this program ends the mail program too.
        const StopEndsProcessGroup stopEnds(pid);
        ended = WaitUntil(pid, std::chrono::steady_clock::now() + timeout);
        if (!ended) {
            // The signal goes to the whole group, including helpers the program started in it.
            // With the default timeout a call can thus take ten minutes plus about five seconds. A
            // program that exits in this grace time still counts as timed out, because ended stays
            // false.
            kill(-pid, SIGTERM);
            if (!WaitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds(5))) kill(-pid, SIGKILL);
        }
    }
    const int status = Reap(pid);
    if (!ended) {
        run.timedOut = true;
        run.error = QStringLiteral("The mail program did not end within %1 seconds and was stopped.")
                        .arg(timeout.count() / 1000.0);
        takeOutput();
        return run;
    }
    takeOutput();
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else {
        // Reached when a signal ended the program. The exit code stays -1, which no caller can
        // mistake for a normal exit status.
        run.error = StopRequested() ? QStringLiteral("The mail program was ended: this program is stopping.")
                                    : QStringLiteral("The mail program ended abnormally.");
    }
    return run;
}

bool SendThroughExternalProgram(const QString& jobFileName, const QByteArray& jobBytes, const QStringList& args,
                                const QString& filesFolder, QString* error, bool captureErrorOutput,
                                bool* noAnswerInTime)
{
    // Set first, so that the early returns below also leave a defined answer.
    if (noAnswerInTime) *noAnswerInTime = false;
    if (StopRequested()) {
        if (error) *error = QStringLiteral("The mail program was not started: this program is stopping.");
        return false;
    }
    const FileDescriptor folder = OpenJobFolder(error);
    if (!folder.IsOpen()) return false;
    const QByteArray name = QFile::encodeName(jobFileName);
    unlinkat(folder.Get(), name.constData(), 0);  // a job left behind by a send that was killed
    // The descriptor must stay open until the run is over: the child inherits it, and removeJob
    // uses it to recognise the file.
    const FileDescriptor job =
        CreatePrivateFileAt(folder.Get(), JoinPath(JobFolderPath(), jobFileName), jobBytes, error);
    if (!job.IsOpen()) return false;
    // Removed on every path, but only while the name is still this job's.
    const auto removeJob = [&] {
        if (StillNamed(folder.Get(), name, job.Get())) unlinkat(folder.Get(), name.constData(), 0);
    };

    ChildHandOver handOver;
    handOver.descriptors << job.Get();
    // The number is valid in the child because the descriptor keeps it there: descriptor 7 is
    // announced as "7".
    handOver.environment << qMakePair(QByteArray(kJobDescriptorVariable), QByteArray::number(job.Get()));
    FileDescriptor files;
    if (!filesFolder.isEmpty()) {
        QString why;
        files = OpenFilesFolder(filesFolder, &why);
        if (!files.IsOpen()) {
            removeJob();
            if (error)
                *error =
                    QStringLiteral("The folder \"%1\" of the mail's files cannot be opened: %2").arg(filesFolder, why);
            return false;
        }
        handOver.descriptors << files.Get();
    }
    // Both variables are set even without a folder. The empty values replace whatever this process
    // inherited under these names, so the child cannot pick up a stale number or path.
    handOver.environment << qMakePair(QByteArray(kFilesFolderDescriptorVariable),
                                      files.IsOpen() ? QByteArray::number(files.Get()) : QByteArray())
                         << qMakePair(QByteArray(kFilesFolderVariable),
                                      files.IsOpen() ? QFile::encodeName(filesFolder) : QByteArray());

    const ProgramRun run = RunProgramAndWait(ExternalMailProgramPath(), QStringList{OwnProgramPath()} + args,
                                             ExternalMailProgramTimeout(), captureErrorOutput, handOver);
    removeJob();
    // Only 1 means sent. An exit code of 0 is a failure, and so is the -1 left by a failed start,
    // a timeout or a signal.
    if (run.exitCode == 1) return true;
    // A program stopped at our own timeout has exit code -1 and does not set this. Only its own
    // exit code 4 does.
    if (noAnswerInTime) *noAnswerInTime = run.exitCode == kMailProgramNoAnswerInTime;
    // A failed start, a timeout or a signal brings its own text. Otherwise the program ended
    // normally and its exit code is all there is to report, followed by its captured output.
    if (error) {
        *error = !run.error.isEmpty()
                     ? run.error
                     : QStringLiteral("The mail program reported that the mail was not sent (exit code %1).")
                           .arg(run.exitCode);
        if (!run.errorOutput.isEmpty()) *error += QStringLiteral(" It wrote: ") + run.errorOutput;
    }
    return false;
}

}  // namespace ok::mail
