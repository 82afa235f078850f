/*
 * Brings the scheduler service to a running state through a ServiceBackend, which is either
 * systemd or a plain process. EnsureSchedulerService reads the registration and state, then
 * installs, starts or leaves the service alone; installing stops and unregisters an old one before
 * registering and starting the new. Requests to the backend are followed by polling on a WaitClock
 * until the state settles or a time bound passes. Failures on the way go to the error log, and the
 * last logged text also serves as the reason given to the caller.
 */
#include "platform/ServiceControl.h"

#include "platform/Folders.h"
#include "platform/ProcessServiceBackend.h"
#include "platform/SafeFiles.h"
#include "platform/SystemdServiceBackend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ok {
namespace {

// One timer, started at first use, serves every SteadyWaitClock. Its readings mean something only
// as differences, and setting the system time does not disturb them.
QElapsedTimer& SteadyTimer()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

QString NotStartedText(const ServiceStatus& status)
{
    return QStringLiteral(
               "Service not started. Current State: %1, Exit Code: %2, Check Point: %3, "
               "Wait Hint: %4")
        .arg(status.state)
        .arg(status.exitCode)
        .arg(status.checkPoint)
        .arg(status.waitHintMs);
}

}  // namespace

qint64 SteadyWaitClock::ElapsedMs() const { return SteadyTimer().elapsed(); }

void SteadyWaitClock::Sleep(qint64 ms)
{
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

// The bound applies to the start and to the run separately, so a call can take about twice the
// bound, plus a second after a kill. Callers tell the outcomes apart by started and finished: both
// are false when the program could not be started, and only started is true after a timeout or a
// crash.
CommandResult ProcessCommandRunner::Run(const QStringList& argv, std::chrono::milliseconds bound)
{
    CommandResult result;
    if (argv.isEmpty()) {
        result.errorText = QStringLiteral("no program");
        return result;
    }
    QProcess process;
    process.setProgram(argv.first());
    process.setArguments(argv.mid(1));
    // A command that asks for input reads end of file at once instead of waiting out the bound.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(static_cast<int>(bound.count()))) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(static_cast<int>(bound.count()))) {
        process.kill();
        process.waitForFinished(1000);
        result.errorText = QStringLiteral("%1 did not end within %2 ms").arg(argv.first()).arg(bound.count());
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errorText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (!result.finished && result.errorText.isEmpty()) {
        result.errorText = QStringLiteral("%1 crashed").arg(argv.first());
    }
    return result;
}

// A tenth of the hint, held between 1 and 10 seconds: 5000 gives 1000, 30000 gives 3000 and 200000
// gives 10000.
qint64 StartPollInterval(quint32 waitHintMs) { return std::clamp<qint64>(waitHintMs / 10, 1000, 10000); }

// Waits as long as the check point keeps rising. With a hint of 20000 the polls come about every
// 2000 ms, and a check point that stands still ends the wait once more than 20000 ms have passed
// since it last rose. A failed query ends it too, so the returned state may still be start
// pending.
ServiceStatus WaitWhileStartPending(ServiceStatus status, const std::function<bool(ServiceStatus*)>& query,
                                    WaitClock& clock)
{
    const qint64 begin = clock.ElapsedMs();
    qint64 progressAt = begin;
    quint32 checkPoint = status.checkPoint;
    while (status.state == kServiceStartPending) {
        clock.Sleep(StartPollInterval(status.waitHintMs));
        if (!query(&status)) break;
        const qint64 now = clock.ElapsedMs();
        if (status.checkPoint > checkPoint) {
            checkPoint = status.checkPoint;
            progressAt = now;
        } else if (now - progressAt > status.waitHintMs) {
            break;
        }
        // Bounds the whole wait, since a check point that rises at every poll would otherwise
        // never let it end.
        if (now - begin > kServiceStartBoundMs) break;
    }
    return status;
}

// A clock passed in is not owned and must outlive this object. The notice callback holds this
// object's address, so backend notices land in the same error log.
ServiceControl::ServiceControl(std::unique_ptr<ServiceBackend> backend, QString dataRoot, WaitClock* clock)
    : m_backend(std::move(backend)), m_dataRoot(std::move(dataRoot))
{
    if (clock == nullptr) {
        m_ownClock = std::make_unique<SteadyWaitClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
    m_backend->SetNoticeLog([this](const QString& text) { AppendServiceErrorLog(text); });
}

ServiceControl::~ServiceControl() = default;

// The error is written only on failure, so a successful read leaves the caller's earlier text as
// it was.
bool ServiceControl::ReadStatus(const QString& name, ServiceStatus* status, QString* error)
{
    QString text;
    const bool read = m_backend->QueryStatus(name, status, &text);
    if (!read && error != nullptr) *error = text;
    return read;
}

bool ServiceControl::IsServiceInstalled(const QString& name) { return m_backend->IsRegistered(name); }

// A failed query and an unknown state both come back as kServiceOther; only the failed query sets
// the error.
int ServiceControl::QueryServiceState(QString* error, const QString& name)
{
    ServiceStatus status;
    if (!ReadStatus(name, &status, error)) return kServiceOther;
    switch (status.state) {
        case kServiceRunning:
        case kServiceStopped:
        case kServiceStartPending:
        case kServiceStopPending:
        case kServiceCannotOpen: return status.state;
        default: return kServiceOther;
    }
}

bool ServiceControl::StartSchedulerService(const QString& name, QString* error)
{
    QString firstError;
    // The earliest text wins, as it is nearest the cause: a refused start request is reported
    // rather than the "not started" state that follows from it. An empty text does not take the
    // place.
    auto keep = [&firstError](const QString& text) {
        if (firstError.isEmpty()) firstError = text;
    };
    ServiceStatus status;
    QString text;
    if (ReadStatus(name, &status, &text) && status.state == kServiceRunning) return true;
    text.clear();
    // A refused request does not end the attempt, because the state read afterwards decides: a
    // service found running counts as success.
    if (!m_backend->RequestStart(name, &text)) keep(text);
    text.clear();
    if (!ReadStatus(name, &status, &text)) keep(text);
    status = WaitWhileStartPending(
        status, [&](ServiceStatus* s) { return ReadStatus(name, s, nullptr); }, *m_clock);
    if (status.state == kServiceRunning) return true;
    keep(NotStartedText(status));
    if (error != nullptr) *error = firstError;
    return false;
}

// Returns 0 or an errno value: EIO when a query or the request fails, ETIMEDOUT when the bound
// passes. A service that cannot be opened counts as stopped, and one already stopping is not asked
// again.
int ServiceControl::StopSchedulerService(const QString& name)
{
    const qint64 begin = m_clock->ElapsedMs();
    ServiceStatus status;
    if (!ReadStatus(name, &status, nullptr)) return EIO;
    if (status.state == kServiceStopped || status.state == kServiceCannotOpen) return 0;
    if (status.state != kServiceStopPending && !m_backend->RequestStop(name, nullptr)) return EIO;
    for (;;) {
        m_clock->Sleep(kServiceStopPollMs);
        if (!ReadStatus(name, &status, nullptr)) return EIO;
        if (status.state == kServiceStopped || status.state == kServiceCannotOpen) return 0;
        if (m_clock->ElapsedMs() - begin > kServiceStopBoundMs) return ETIMEDOUT;
    }
}

QString ServiceControl::GetSystemErrorText(int code)
{
    // strerror would describe 0 as success, which misleads in an error message.
    if (code == 0) return QStringLiteral("not a system error");
    return QString::fromLocal8Bit(std::strerror(code));
}

QString ServiceControl::ErrorLogPath() const { return JoinPath(m_dataRoot, QStringLiteral("serviceErrorLog.txt")); }

// The text is remembered before the file is opened, so EnsureSchedulerService can still give it as
// the reason when the log cannot be written.
void ServiceControl::AppendServiceErrorLog(const QString& text)
{
    // The data root may belong to the service's account: a link planted there
    // must not make the console append to (or chmod) another file.
    m_lastLogText = text;
    const FileDescriptor log = OpenForAppendNoFollow(ErrorLogPath(), 0600);
    if (log.IsOpen() && WriteAll(log.Get(), text.toLocal8Bit() + '\n')) m_errorLogWritten = true;
}

bool ServiceControl::HandOverDataRoot(QString* error)
{
    uid_t uid = 0;
    gid_t gid = 0;
    // Set before the hand-over, so files created under the data root from here on get that owner
    // as well. The setting is process-wide and stays even if the hand-over fails.
    if (m_backend->DataOwner(&uid, &gid)) SetNewFileOwner(FileOwner{uid, gid});
    return m_backend->HandOverData(error);
}

// Reports only through the log; the caller has to query the state to learn the outcome. A failed
// stop or unregistration does not hold up the new registration, but a failed registration ends the
// work, as there is nothing to start.
void ServiceControl::InstallSchedulerService(const QString& name)
{
    QString error;
    if (m_backend->IsRegistered(name)) {
        // The old service must be gone before it is replaced; a stop that
        // does not end in time is logged and the replacement goes on.
        const int stopped = StopSchedulerService(name);
        if (stopped == ETIMEDOUT) {
            AppendServiceErrorLog(
                QStringLiteral("The old service did not stop within %1 seconds.").arg(kServiceStopBoundMs / 1000));
        } else if (stopped != 0) {
            AppendServiceErrorLog(QStringLiteral("The old service did not stop: %1").arg(GetSystemErrorText(stopped)));
        }
        if (!m_backend->Unregister(name, &error)) AppendServiceErrorLog(error);
    }
    error.clear();
    if (!m_backend->Register(name, &error)) {
        AppendServiceErrorLog(QStringLiteral("Batch file not created."));
        // Logged last, so the backend's own reason is the text left in m_lastLogText.
        if (!error.isEmpty()) AppendServiceErrorLog(error);
        return;
    }
    error.clear();
    if (!StartSchedulerService(name, &error)) AppendServiceErrorLog(error);
}

// A registration that is missing or not current is replaced, even while the service runs. A
// current one is started only when stopped; a pending or unreadable state is left alone and just
// returned.
int ServiceControl::EnsureSchedulerService(const QString& name, QString* why)
{
    // Keeps a message from an earlier call from being given as this call's reason.
    m_lastLogText.clear();
    QString error;
    if (!IsServiceInstalled(name) || !m_backend->IsCurrent(name)) {
        InstallSchedulerService(name);
    } else if (QueryServiceState(&error, name) == kServiceStopped) {
        error.clear();
        // Logged like an installation's start: whoever is pointed at the log finds why.
        if (!StartSchedulerService(name, &error)) AppendServiceErrorLog(error);
    }
    QString queryError;
    const int state = QueryServiceState(&queryError, name);
    // A query error goes before the logged text. The reason can be empty without the service
    // running, for instance when a start is pending and nothing was logged.
    if (why != nullptr) *why = state == kServiceRunning ? QString() : queryError.isEmpty() ? m_lastLogText : queryError;
    return state;
}

bool IsSystemdRunning()
{
    if (!QFile::exists(QStringLiteral("/run/systemd/system"))) return false;
    // Root uses the system's manager, so the test for a user manager below does not apply.
    if (::geteuid() == 0) return true;
    // A user unit needs the user's own service manager, which a session
    // without one (su, a shell without login) does not have.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFile::exists(JoinPath(runtime, QStringLiteral("systemd/private")));
}

std::unique_ptr<ServiceControl> CreateServiceControl(const QString& programFolder, const QString& dataRoot)
{
    const QString choice = qEnvironmentVariable("OK_SERVICE_BACKEND");
    bool systemd = IsSystemdRunning();
    // The variable overrides detection both ways, so "systemd" is obeyed even where none was
    // found. Any other value leaves the detected choice.
    if (choice == QLatin1String("process")) systemd = false;
    if (choice == QLatin1String("systemd")) systemd = true;
    std::unique_ptr<ServiceBackend> backend;
    if (systemd) {
        backend = std::make_unique<SystemdServiceBackend>(SystemdServiceBackend::ForThisUser(programFolder, dataRoot));
    } else {
        backend = std::make_unique<ProcessServiceBackend>(programFolder, dataRoot);
    }
    return std::make_unique<ServiceControl>(std::move(backend), dataRoot);
}

}  // namespace ok
