#pragma once

// The scheduler Tollwick kept running as a service of the system. The console
// checks it at every start: it installs the service when it is missing and
// starts it when it is stopped. Nothing here shows anything; failures of an
// installation go to serviceErrorLog.txt in the data root.
//
// Two backends keep the service:
//  - systemd, where it runs: a unit OstrikKZTRService.service that runs Tollwick
//    from the program folder on the data root. Run as root, the console writes
//    a system unit whose service runs as a dedicated user (never root) and
//    hands the data root to that user; otherwise a user unit.
//  - a process backend elsewhere (containers, tests): Tollwick started
//    detached, its pid kept in a file under the data root.
// No scripts are generated; every program is started by argv; every wait has
// a bound.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>

namespace ok {

inline constexpr char kSchedulerServiceName[] = "OstrikKZTRService";
// The lock file in the data root that a running scheduler holds: it keeps a
// second scheduler out, and the process backend finds the running one by it.
inline constexpr char kSchedulerLockFileName[] = "Tollwick.lock";

// Own service-state codes, as the console has always used them.
enum ServiceStateCode : int {
    kServiceOther = 0,  // status not read, or any other state
    kServiceRunning = 1,
    kServiceStopped = 2,
    kServiceStartPending = 3,
    kServiceStopPending = 4,
    kServiceCannotOpen = 6,  // not installed
};

struct ServiceStatus {
    int state = kServiceOther;
    quint32 checkPoint = 0;  // grows while a start makes progress
    quint32 waitHintMs = 0;  // how long the next step may take
    int exitCode = 0;        // the service program's last exit status
};

// Elapsed time and sleeping for the waits of a start or a stop; tests move
// time by hand.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual qint64 ElapsedMs() const = 0;  // monotonic
    virtual void Sleep(qint64 ms) = 0;
};

class SteadyWaitClock final : public WaitClock {
public:
    qint64 ElapsedMs() const override;
    void Sleep(qint64 ms) override;
};

// A program run by argv (no shell), waited for at most a bound.
struct CommandResult {
    bool started = false;
    bool finished = false;  // false: killed when the bound ran out
    int exitCode = -1;
    QByteArray output;  // standard output
    QString errorText;  // standard error, or why it did not start/finish
    bool Succeeded() const { return started && finished && exitCode == 0; }
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual CommandResult Run(const QStringList& argv, std::chrono::milliseconds bound) = 0;
};

class ProcessCommandRunner final : public CommandRunner {
public:
    CommandResult Run(const QStringList& argv, std::chrono::milliseconds bound) override;
};

// One way of keeping the scheduler running.
class ServiceBackend {
public:
    virtual ~ServiceBackend() = default;
    virtual bool IsRegistered(const QString& name) = 0;
    // Writes (or replaces) the registration.
    virtual bool Register(const QString& name, QString* error) = 0;
    virtual bool Unregister(const QString& name, QString* error) = 0;
    // Asks for a start; true also when it already runs.
    virtual bool RequestStart(const QString& name, QString* error) = 0;
    virtual bool RequestStop(const QString& name, QString* error) = 0;
    // False when the status cannot be read. Not registered: kServiceCannotOpen.
    virtual bool QueryStatus(const QString& name, ServiceStatus* status, QString* error) = 0;
    // False when the service runs with another program or environment than
    // a registration now would give it (the console restarts it then).
    virtual bool IsCurrent(const QString& /*name*/) { return true; }
    // Gives what the console wrote under the data root to the account the
    // service runs under (where that is another account than the console's).
    virtual bool HandOverData(QString* /*error*/) { return true; }
    // The account that must own what the console writes under the data root
    // from now on; false when that is the console's own.
    virtual bool DataOwner(uid_t* /*uid*/, gid_t* /*gid*/) { return false; }

    // Where the backend says what it left undone without failing (the
    // service control sets it to serviceErrorLog.txt).
    void SetNoticeLog(std::function<void(const QString&)> log) { m_noticeLog = std::move(log); }

protected:
    void Notice(const QString& text) const
    {
        if (m_noticeLog) m_noticeLog(text);
    }

private:
    std::function<void(const QString&)> m_noticeLog;
};

// How long a start may go on while it keeps making progress, and how long a
// stop is waited for (Tollwick itself waits up to 20 s for a report run).
inline constexpr qint64 kServiceStartBoundMs = 120000;
inline constexpr qint64 kServiceStopBoundMs = 30000;
inline constexpr qint64 kServiceStopPollMs = 500;

// The pause between two polls of a pending start: a tenth of the wait hint,
// at least 1 s and at most 10 s.
qint64 StartPollInterval(quint32 waitHintMs);

// Polls QUERY while STATUS is a pending start. Gives up when a poll fails,
// when the check point has not grown for longer than the wait hint, or after
// kServiceStartBoundMs in all. Returns the last status read.
ServiceStatus WaitWhileStartPending(ServiceStatus status, const std::function<bool(ServiceStatus*)>& query,
                                    WaitClock& clock);

class ServiceControl {
public:
    // CLOCK may be null (the steady clock).
    ServiceControl(std::unique_ptr<ServiceBackend> backend, QString dataRoot, WaitClock* clock = nullptr);
    ~ServiceControl();
    ServiceControl(const ServiceControl&) = delete;
    ServiceControl& operator=(const ServiceControl&) = delete;

    bool IsServiceInstalled(const QString& name);
    // 1 running, 2 stopped, 3 start pending, 4 stop pending, 6 not installed,
    // 0 otherwise (with *ERROR).
    int QueryServiceState(QString* error, const QString& name);
    // Stops and removes an old registration (the stop waited for with a
    // bound), registers the service and starts it. Failures are logged.
    void InstallSchedulerService(const QString& name);
    // True only when the service ends up running (already running counts).
    // *ERROR gets the first error met, never a later one.
    bool StartSchedulerService(const QString& name, QString* error);
    // 0 when stopped (or not installed), ETIMEDOUT when the bound ran out,
    // EIO when the request or a status read failed.
    int StopSchedulerService(const QString& name);
    // The system's text for an error code; "not a system error" for 0.
    static QString GetSystemErrorText(int code);
    // Appends one line to serviceErrorLog.txt in the data root.
    void AppendServiceErrorLog(const QString& text);
    // Whether this control has appended anything to the log.
    bool ErrorLogWritten() const { return m_errorLogWritten; }

    // The console's start-up check: installs the service when it is not
    // installed, replaces and restarts it when it runs with another program
    // or environment than it would be given now, starts it when it is
    // stopped. Shows nothing; an installation's failures and a failed start
    // are logged. Returns the state after the check; when that is not
    // running, *WHY (when given) gets the last error met, logged or not
    // (empty when none).
    int EnsureSchedulerService(const QString& name, QString* why = nullptr);

    // Hands the data root to the service's account, so owner-only files the
    // console wrote stay readable for the scheduler, and makes every file and
    // folder the console writes from now on that account's on creation. The
    // console calls it after its start-up check and when it closes.
    bool HandOverDataRoot(QString* error = nullptr);

    QString ErrorLogPath() const;
    ServiceBackend& Backend() { return *m_backend; }

private:
    bool ReadStatus(const QString& name, ServiceStatus* status, QString* error);

    std::unique_ptr<ServiceBackend> m_backend;
    QString m_dataRoot;
    std::unique_ptr<WaitClock> m_ownClock;
    WaitClock* m_clock;
    bool m_errorLogWritten = false;
    QString m_lastLogText;  // the last line given to the log, written or not
};

// True when systemd manages this machine (/run/systemd/system exists) and,
// for a user other than root, the user's own service manager runs.
bool IsSystemdRunning();

// The service control of this machine: systemd when it runs (a system unit as
// root, a user unit otherwise), else the process backend. The environment
// variable OK_SERVICE_BACKEND=process|systemd overrides the choice.
std::unique_ptr<ServiceControl> CreateServiceControl(const QString& programFolder, const QString& dataRoot);

}  // namespace ok
