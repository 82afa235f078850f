#pragma once

// The scheduler kept as a plain detached process where no systemd runs: the
// registration is a pid file under the data root. The scheduler itself is
// always the process that holds the data root's scheduler lock; the pid file
// only tells which one was started here, and a pid from it is never signalled.
// What the scheduler was started with (its program and the handed-on
// environment) is recorded beside the pid file, so a console started with
// another CA restarts it.

#include "platform/ServiceControl.h"
#include "platform/ServiceEnvironment.h"

#include <sys/types.h>

namespace ok {

class ProcessServiceBackend final : public ServiceBackend {
public:
    // ENVIRONMENT: the console's own (the system environment when not given).
    ProcessServiceBackend(QString programFolder, QString dataRoot,
                          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    bool IsRegistered(const QString& name) override;
    bool Register(const QString& name, QString* error) override;
    bool Unregister(const QString& name, QString* error) override;
    bool RequestStart(const QString& name, QString* error) override;
    bool RequestStop(const QString& name, QString* error) override;
    bool QueryStatus(const QString& name, ServiceStatus* status, QString* error) override;
    // False while a scheduler runs that was started with another program or
    // handed-on environment than a start now would give it.
    bool IsCurrent(const QString& name) override;

    QString PidFilePath(const QString& name) const;
    // What the running scheduler was started with, beside the pid file.
    QString StartRecordPath(const QString& name) const;
    // The pid in the file; 0 when there is none.
    pid_t ReadPid(const QString& name) const;
    // The process holding the data root's scheduler lock; 0 when none.
    pid_t SchedulerLockHolder() const;

    // Where the scheduler's output goes.
    QString OutputPath() const;
    // The handed-on variables a start gives the scheduler.
    const HandedOnEnvironment& HandedOn() const { return m_handedOn; }

private:
    bool WritePid(const QString& name, pid_t pid, QString* error);
    QByteArray StartRecord() const;
    QString SchedulerPath() const;
    QString SchedulerLockPath() const;

    QString m_programFolder;
    QString m_dataRoot;
    QProcessEnvironment m_environment;
    HandedOnEnvironment m_handedOn;
};

// True when PID is a live process (not one that ended and waits to be reaped).
bool IsLiveProcess(pid_t pid);

// Starts PROGRAM detached (its own session, not a child of this process) with
// ENVIRONMENT ("NAME=value" entries), in WORKING_FOLDER, standard input from
// /dev/null and standard output and error to OUTPUT_FD; no other descriptor
// of this process goes with it. Returns its pid, or 0 with *ERROR set.
pid_t SpawnDetached(const QString& program, const QStringList& environment, const QString& workingFolder, int outputFd,
                    QString* error);

}  // namespace ok
