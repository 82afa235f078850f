#include "platform/ProcessServiceBackend.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

// The scheduler takes this lock in the data root while it runs.
constexpr char kSchedulerLockFile[] = "Tollwick.lock";
constexpr char kSchedulerProgram[] = "Tollwick";
// A scheduler that ends within this time after its start did not start.
constexpr int kStartSettleMs = 500;
constexpr int kSettleStepMs = 50;

void SetError(QString* error, const QString& text)
{
    if (error != nullptr) *error = text;
}

}  // namespace

bool IsLiveProcessNamed(pid_t pid, const QByteArray& name)
{
    if (pid <= 0) return false;
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    if (state == 'Z' || state == 'X') return false;  // ended, not yet reaped
    return line.mid(open + 1, close - open - 1) == name.left(15);
}

ProcessServiceBackend::ProcessServiceBackend(QString programFolder, QString dataRoot)
    : m_programFolder(std::move(programFolder)), m_dataRoot(std::move(dataRoot))
{}

QString ProcessServiceBackend::PidFilePath(const QString& name) const
{
    return JoinPath(m_dataRoot, name + QStringLiteral(".pid"));
}

QString ProcessServiceBackend::OutputPath() const { return JoinPath(m_dataRoot, QStringLiteral("Tollwick.out")); }

pid_t ProcessServiceBackend::ReadPid(const QString& name) const
{
    QFile file(PidFilePath(name));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    bool ok = false;
    const long pid = file.read(32).trimmed().toLong(&ok);
    return ok && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

bool ProcessServiceBackend::WritePid(const QString& name, pid_t pid, QString* error)
{
    if (!MakeOwnerOnlyFolder(m_dataRoot)) {
        SetError(error, QStringLiteral("The data folder %1 cannot be created.").arg(m_dataRoot));
        return false;
    }
    QSaveFile file(PidFilePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        SetError(error, file.errorString());
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::number(pid) + '\n');
    if (!file.commit()) {
        SetError(error, file.errorString());
        return false;
    }
    return true;
}

bool ProcessServiceBackend::IsRegistered(const QString& name) { return QFileInfo(PidFilePath(name)).isFile(); }

bool ProcessServiceBackend::Register(const QString& name, QString* error)
{
    if (!QFileInfo(JoinPath(m_programFolder, QLatin1String(kSchedulerProgram))).isExecutable()) {
        SetError(error, QStringLiteral("%1 is missing in %2.").arg(QLatin1String(kSchedulerProgram), m_programFolder));
        return false;
    }
    return WritePid(name, 0, error);
}

bool ProcessServiceBackend::Unregister(const QString& name, QString* error)
{
    QFile file(PidFilePath(name));
    if (!file.exists() || file.remove()) return true;
    SetError(error, file.errorString());
    return false;
}

pid_t ProcessServiceBackend::SchedulerLockHolder() const
{
    // Read from the kernel's list of locks, never by taking the lock: a probe
    // could make a scheduler that starts at that moment give up.
    struct stat info {};
    const QByteArray path = QFile::encodeName(JoinPath(m_dataRoot, QLatin1String(kSchedulerLockFile)));
    if (::lstat(path.constData(), &info) != 0) return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return 0;
    const QByteArray inodeSuffix = ':' + QByteArray::number(static_cast<qulonglong>(info.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE <pid> <maj>:<min>:<inode> 0 EOF"
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || !fields.at(5).endsWith(inodeSuffix)) continue;
        const pid_t holder = static_cast<pid_t>(fields.at(4).toLong());
        if (IsLiveProcessNamed(holder, kSchedulerProgram)) return holder;
    }
    return 0;
}

bool ProcessServiceBackend::RequestStart(const QString& name, QString* error)
{
    if (IsLiveProcessNamed(ReadPid(name), kSchedulerProgram)) return true;
    // A scheduler started some other way already works on this data root.
    if (SchedulerLockHolder() != 0) return true;

    {
        // The scheduler's output may name users and domains: owner-only.
        QFile output(OutputPath());
        if (output.open(QIODevice::Append)) output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QProcess process;
    process.setProgram(JoinPath(m_programFolder, QLatin1String(kSchedulerProgram)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OSTRIK_DATA_DIR"), m_dataRoot);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dataRoot);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(OutputPath(), QIODevice::Append);
    process.setStandardErrorFile(OutputPath(), QIODevice::Append);
    qint64 pid = 0;
    if (!process.startDetached(&pid) || pid <= 0) {
        SetError(error, process.errorString());
        return false;
    }
    if (!WritePid(name, static_cast<pid_t>(pid), error)) return false;
    for (int waited = 0; waited < kStartSettleMs; waited += kSettleStepMs) {
        QThread::msleep(kSettleStepMs);
        if (IsLiveProcessNamed(static_cast<pid_t>(pid), kSchedulerProgram)) continue;
        // It ended at once: another scheduler holding the data root counts as running.
        if (SchedulerLockHolder() != 0) return true;
        SetError(error, QStringLiteral("%1 ended right after its start (see %2).")
                            .arg(QLatin1String(kSchedulerProgram), OutputPath()));
        return false;
    }
    return true;
}

bool ProcessServiceBackend::RequestStop(const QString& name, QString* error)
{
    pid_t pid = ReadPid(name);
    if (!IsLiveProcessNamed(pid, kSchedulerProgram)) pid = SchedulerLockHolder();
    if (pid == 0) return true;
    if (::kill(pid, SIGTERM) == 0) return true;
    SetError(error, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool ProcessServiceBackend::QueryStatus(const QString& name, ServiceStatus* status, QString*)
{
    *status = ServiceStatus{};
    if (!IsRegistered(name)) {
        status->state = kServiceCannotOpen;
    } else {
        const bool running = IsLiveProcessNamed(ReadPid(name), kSchedulerProgram) || SchedulerLockHolder() != 0;
        status->state = running ? kServiceRunning : kServiceStopped;
    }
    return true;
}

}  // namespace ok
