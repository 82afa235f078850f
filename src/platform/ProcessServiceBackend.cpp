#include "platform/ProcessServiceBackend.h"

#include "platform/Folders.h"
#include "platform/SafeFiles.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ok {
namespace {

constexpr char kSchedulerProgram[] = "Tollwick";
// How long a start waits for the new scheduler to take its lock.
constexpr int kStartSettleMs = 5000;
constexpr int kSettleStepMs = 50;
// How long a scheduler that must not go on running is given to end.
constexpr int kStopBoundMs = 10000;

void SetError(QString* error, const QString& text)
{
    if (error != nullptr) *error = text;
}

// Reads exactly SIZE bytes unless the other end closes first; the count read.
qsizetype ReadFull(int fd, void* data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(data) + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Sends SIGTERM to PID only while it still holds LOCK_PATH: a pidfd pins the
// process, so a pid reused meanwhile by another process is never signalled.
bool TerminateLockHolder(pid_t pid, const QString& lockPath, QString* error)
{
    // By system call: the C library's header of these lacks C linkage on some systems.
    const FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!process.IsOpen()) {
        if (errno == ESRCH) return true;  // gone already
        SetError(error, ErrnoText(errno));
        return false;
    }
    if (SingleInstanceLock::HolderOf(lockPath) != pid) return true;
    if (::syscall(SYS_pidfd_send_signal, process.Get(), SIGTERM, nullptr, 0) == 0 || errno == ESRCH) return true;
    SetError(error, ErrnoText(errno));
    return false;
}

// Ends the process PID that this console has just started: SIGTERM, and
// SIGKILL when it has not ended within kStopBoundMs. True once it has ended.
bool EndStartedProcess(pid_t pid)
{
    const FileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!process.IsOpen()) return errno == ESRCH;
    for (const int signal : {SIGTERM, SIGKILL}) {
        if (::syscall(SYS_pidfd_send_signal, process.Get(), signal, nullptr, 0) != 0 && errno != ESRCH) return false;
        pollfd ended{process.Get(), POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&ended, 1, kStopBoundMs)) < 0 && errno == EINTR) {
        }
        if (ready > 0) return true;
    }
    return false;
}

// Marks every descriptor from 3 up close-on-exec, so the started program
// gets none of those this process holds (a test run's log, the pipe a caller
// waits on for its end, a lock), while the descriptors stay usable until the
// exec. Only system calls: it runs in the copy of a threaded process.
void CloseOnExecAllButStandard()
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Kernels before 5.11 know no such flag: one descriptor at a time.
    rlimit limit{};
    const int last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                         : 1 << 16;
    for (int fd = 3; fd < last; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

}  // namespace

bool IsLiveProcess(pid_t pid)
{
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    // A killed process with several threads shows its first thread ended
    // while the others still hold its files (and its lock): it has ended
    // only when no thread of it is left running.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size()) continue;
        const char state = line.at(close + 2);
        if (state != 'Z' && state != 'X') return true;  // not ended, or ended and not yet reaped
    }
    return false;
}

pid_t SpawnDetached(const QString& program, const QStringList& environment, const QString& workingFolder, int outputFd,
                    QString* error)
{
    // Everything the children need is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingFolder);
    std::vector<QByteArray> entries;
    entries.reserve(size_t(environment.size()));
    for (const QString& entry : environment) entries.push_back(entry.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {path.data(), nullptr};
    const FileDescriptor input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int report[2];
    if (!input.IsOpen() || ::pipe2(report, O_CLOEXEC) != 0) {
        SetError(error, ErrnoText(errno));
        return 0;
    }
    FileDescriptor reportRead(report[0]);
    FileDescriptor reportWrite(report[1]);
    sigset_t none;
    sigemptyset(&none);

    const pid_t middle = ::fork();
    if (middle < 0) {
        SetError(error, ErrnoText(errno));
        return 0;
    }
    if (middle == 0) {
        ::setsid();
        const pid_t scheduler = ::fork();
        if (scheduler == 0) {
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            CloseOnExecAllButStandard();
            int failure = 0;
            if (::dup2(input.Get(), 0) < 0 || ::dup2(outputFd, 1) < 0 || ::dup2(outputFd, 2) < 0 ||
                ::chdir(folder.constData()) != 0) {
                failure = errno;
            } else {
                ::execve(path.constData(), argv, envp.data());
                failure = errno;
            }
            // The pid was written by the middle process; this tells why exec failed.
            (void)!::write(reportWrite.Get(), &failure, sizeof failure);
            ::_exit(127);
        }
        (void)!::write(reportWrite.Get(), &scheduler, sizeof scheduler);
        ::_exit(scheduler > 0 ? 0 : 1);
    }
    reportWrite.Reset();
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t scheduler = 0;
    if (ReadFull(reportRead.Get(), &scheduler, sizeof scheduler) != sizeof scheduler || scheduler <= 0) {
        SetError(error, QStringLiteral("%1 could not be started.").arg(program));
        return 0;
    }
    int failure = 0;
    // The end closes on a successful exec (close-on-exec): nothing to read.
    if (ReadFull(reportRead.Get(), &failure, sizeof failure) == sizeof failure) {
        SetError(error, QStringLiteral("%1 could not be started: %2").arg(program, ErrnoText(failure)));
        return 0;
    }
    return scheduler;
}

ProcessServiceBackend::ProcessServiceBackend(QString programFolder, QString dataRoot,
                                             const QProcessEnvironment& environment)
    : m_programFolder(std::move(programFolder)), m_dataRoot(std::move(dataRoot)), m_environment(environment)
{
    // What the last start handed on stays unless this console sets it anew.
    HandedOnEnvironment previous;
    if (const std::optional<QByteArray> record =
            ReadRegularFile(StartRecordPath(QString::fromLatin1(kSchedulerServiceName)))) {
        const QList<QByteArray> lines = record->split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype eq = lines.at(i).indexOf('=');
            if (eq > 0)
                previous.append({QString::fromUtf8(lines.at(i).left(eq)), QString::fromUtf8(lines.at(i).mid(eq + 1))});
        }
    }
    m_handedOn = MergeHandedOn(previous, HandedOnVariables(m_environment));
}

QString ProcessServiceBackend::PidFilePath(const QString& name) const
{
    return JoinPath(m_dataRoot, name + QStringLiteral(".pid"));
}

QString ProcessServiceBackend::StartRecordPath(const QString& name) const
{
    return JoinPath(m_dataRoot, name + QStringLiteral(".start"));
}

QString ProcessServiceBackend::SchedulerPath() const
{
    return JoinPath(m_programFolder, QLatin1String(kSchedulerProgram));
}

QString ProcessServiceBackend::SchedulerLockPath() const
{
    return JoinPath(m_dataRoot, QLatin1String(kSchedulerLockFileName));
}

QString ProcessServiceBackend::OutputPath() const { return JoinPath(m_dataRoot, QStringLiteral("Tollwick.out")); }

pid_t ProcessServiceBackend::ReadPid(const QString& name) const
{
    const std::optional<QByteArray> text = ReadRegularFile(PidFilePath(name));
    if (!text) return 0;
    bool ok = false;
    const long pid = text->left(32).trimmed().toLong(&ok);
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

pid_t ProcessServiceBackend::SchedulerLockHolder() const { return SingleInstanceLock::HolderOf(SchedulerLockPath()); }

QByteArray ProcessServiceBackend::StartRecord() const
{
    // The program on the first line, then one NAME=value line per handed-on variable.
    QByteArray record = QFile::encodeName(SchedulerPath()) + '\n';
    for (const auto& [name, value] : m_handedOn) record += name.toUtf8() + '=' + value.toUtf8() + '\n';
    return record;
}

bool ProcessServiceBackend::WritePid(const QString& name, pid_t pid, QString* error)
{
    if (!MakeOwnerOnlyFolder(m_dataRoot)) {
        SetError(error, QStringLiteral("The data folder %1 cannot be created.").arg(m_dataRoot));
        return false;
    }
    QString why;
    if (WriteFileAtomically(PidFilePath(name), QByteArray::number(pid) + '\n', 0600, &why)) return true;
    SetError(error, CannotWriteText(PidFilePath(name), why));
    return false;
}

bool ProcessServiceBackend::IsRegistered(const QString& name) { return IsRegularFileNoFollow(PidFilePath(name)); }

bool ProcessServiceBackend::Register(const QString& name, QString* error)
{
    if (!QFileInfo(SchedulerPath()).isExecutable()) {
        SetError(error, QStringLiteral("%1 is missing in %2.").arg(QLatin1String(kSchedulerProgram), m_programFolder));
        return false;
    }
    return WritePid(name, 0, error);
}

bool ProcessServiceBackend::Unregister(const QString& name, QString* error)
{
    // The start record stays: a later start keeps what it handed on.
    QFile file(PidFilePath(name));
    if (!file.exists() || file.remove()) return true;
    SetError(error, file.errorString());
    return false;
}

bool ProcessServiceBackend::IsCurrent(const QString& name)
{
    if (SchedulerLockHolder() == 0) return true;  // nothing runs: the next start uses the new values
    // One this console could not start never replaces the one that runs.
    if (!QFileInfo(SchedulerPath()).isExecutable()) return true;
    return ReadRegularFile(StartRecordPath(name)) == StartRecord();
}

bool ProcessServiceBackend::RequestStart(const QString& name, QString* error)
{
    // A scheduler already works on this data root (also one started some other way).
    if (SchedulerLockHolder() != 0) return true;

    // The scheduler's output may name users and domains: owner-only, and
    // never written through a link planted in the data root.
    QString why;
    const FileDescriptor output = OpenForAppendNoFollow(OutputPath(), 0600, &why);
    if (!output.IsOpen()) {
        SetError(error, CannotWriteText(OutputPath(), why));
        return false;
    }
    if (!WriteFileAtomically(StartRecordPath(name), StartRecord(), 0600, &why)) {
        SetError(error, CannotWriteText(StartRecordPath(name), why));
        return false;
    }
    QProcessEnvironment environment = m_environment;
    environment.insert(QStringLiteral("OSTRIK_DATA_DIR"), m_dataRoot);
    for (const auto& [variable, value] : m_handedOn) environment.insert(variable, value);
    const pid_t pid = SpawnDetached(SchedulerPath(), environment.toStringList(), m_dataRoot, output.Get(), error);
    if (pid == 0) return false;
    if (!WritePid(name, pid, error)) {
        // Nothing runs that the pid file does not record: the start is taken back.
        const bool ended = EndStartedProcess(pid);
        if (error != nullptr) {
            *error += ended ? QStringLiteral(" %1 was stopped again.").arg(QLatin1String(kSchedulerProgram))
                            : QStringLiteral(" %1 (pid %2) could not be stopped again.")
                                  .arg(QLatin1String(kSchedulerProgram))
                                  .arg(pid);
        }
        return false;
    }
    for (int waited = 0; waited < kStartSettleMs; waited += kSettleStepMs) {
        // Running once it holds the lock; another scheduler holding it counts too.
        if (SchedulerLockHolder() != 0) return true;
        if (!IsLiveProcess(pid)) {
            SetError(error, QStringLiteral("%1 ended right after its start (see %2).")
                                .arg(QLatin1String(kSchedulerProgram), OutputPath()));
            return false;
        }
        QThread::msleep(kSettleStepMs);
    }
    return true;  // slow to take its lock, but alive
}

bool ProcessServiceBackend::RequestStop(const QString&, QString* error)
{
    const pid_t holder = SchedulerLockHolder();
    if (holder == 0) return true;
    return TerminateLockHolder(holder, SchedulerLockPath(), error);
}

bool ProcessServiceBackend::QueryStatus(const QString& name, ServiceStatus* status, QString*)
{
    *status = ServiceStatus{};
    if (!IsRegistered(name)) {
        status->state = kServiceCannotOpen;
    } else {
        status->state = SchedulerLockHolder() != 0 ? kServiceRunning : kServiceStopped;
    }
    return true;
}

}  // namespace ok
