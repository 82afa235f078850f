#pragma once

// The scheduler kept as a plain detached process where no systemd runs: the
// registration is a pid file under the data root, the state is whether that
// pid is a live Tollwick.

#include "platform/ServiceControl.h"

#include <sys/types.h>

namespace ok {

class ProcessServiceBackend final : public ServiceBackend {
public:
    ProcessServiceBackend(QString programFolder, QString dataRoot);

    bool IsRegistered(const QString& name) override;
    bool Register(const QString& name, QString* error) override;
    bool Unregister(const QString& name, QString* error) override;
    bool RequestStart(const QString& name, QString* error) override;
    bool RequestStop(const QString& name, QString* error) override;
    bool QueryStatus(const QString& name, ServiceStatus* status, QString* error) override;

    QString PidFilePath(const QString& name) const;
    // The pid in the file; 0 when there is none.
    pid_t ReadPid(const QString& name) const;

    // Where the scheduler's output goes.
    QString OutputPath() const;

private:
    bool WritePid(const QString& name, pid_t pid, QString* error);
    // The pid of a live scheduler holding the data root's lock; 0 when none.
    pid_t SchedulerLockHolder() const;

    QString m_programFolder;
    QString m_dataRoot;
};

// True when PID is a live (not zombie) process whose command name is NAME.
bool IsLiveProcessNamed(pid_t pid, const QByteArray& name);

}  // namespace ok
