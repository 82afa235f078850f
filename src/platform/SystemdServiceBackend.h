#pragma once

// The scheduler as a systemd unit. As root: a system unit in
// /etc/systemd/system whose service runs as a dedicated user, never as root;
// the data root is handed to that user so owner-only files stay readable for
// the scheduler. Otherwise: a user unit in the user's systemd folder.
// systemctl is always called by argv with a bounded wait.

#include "platform/ServiceControl.h"
#include "platform/ServiceEnvironment.h"

#include <QProcessEnvironment>

#include <functional>

namespace ok {

struct SystemdServiceSetup {
    QString programFolder;  // holds Tollwick
    QString dataRoot;
    bool systemScope = false;         // system unit with its own user, else a user unit
    QString unitFolder;               // where the unit file goes
    QString serviceUser;              // system scope only
    CommandRunner* runner = nullptr;  // null: the real one
    // Makes the data root (and all in it) belong to USER; null: the real one.
    // *SKIPPED gets the files it passed over.
    std::function<bool(const QString& user, const QString& dataRoot, QString* error, QStringList* skipped)> handOver;
    // Whether USER can run PROGRAM (every folder above it open to it); null:
    // ServiceUserCanRun.
    std::function<bool(const QString& user, const QString& program, QString* error)> canRun;
    // Whether an account exists; null: the system's user database.
    std::function<bool(const QString& user)> userExists;
    // The console's environment, whose handed-on variables go into the unit.
    QProcessEnvironment environment;
};

class SystemdServiceBackend final : public ServiceBackend {
public:
    explicit SystemdServiceBackend(SystemdServiceSetup setup);

    // Root: system scope, /etc/systemd/system, user "ostrikkztr".
    // Others: user scope, $XDG_CONFIG_HOME/systemd/user. Both: the process's
    // environment.
    static SystemdServiceSetup ForThisUser(const QString& programFolder, const QString& dataRoot);

    bool IsRegistered(const QString& name) override;
    bool Register(const QString& name, QString* error) override;
    bool Unregister(const QString& name, QString* error) override;
    bool RequestStart(const QString& name, QString* error) override;
    bool RequestStop(const QString& name, QString* error) override;
    bool QueryStatus(const QString& name, ServiceStatus* status, QString* error) override;
    // False when the unit file differs from the text a registration now
    // writes, and that registration could be made (a program the service
    // account cannot run never replaces a working unit).
    bool IsCurrent(const QString& name) override;
    // System scope: the data root and all in it to the service user; each
    // file passed over is said in the notice log.
    bool HandOverData(QString* error) override;
    // System scope: the service user.
    bool DataOwner(uid_t* uid, gid_t* gid) override;

    QString UnitFilePath(const QString& name) const;
    // The unit file's text (empty when a path cannot be put into a unit safely).
    // Its environment: the handed-on variables of the console's environment,
    // and those of an existing unit file the console's environment does not set.
    QString UnitText() const;
    const HandedOnEnvironment& HandedOn() const { return m_handedOn; }

private:
    QString SchedulerPath() const;
    CommandResult Systemctl(const QStringList& arguments);
    bool SystemctlOk(const QStringList& arguments, QString* error);

    SystemdServiceSetup m_setup;
    ProcessCommandRunner m_defaultRunner;
    HandedOnEnvironment m_handedOn;
};

// The Environment= assignments of a unit file's text, unquoted.
HandedOnEnvironment UnitEnvironment(const QString& unitText);

// The sandbox lines of the scheduler's unit: for a system unit the full set;
// for a user unit only what works without user namespaces (a user manager
// cannot set up namespaces everywhere, and the unit would not start).
// PrivateTmp only when none of PATHS (program, data root, CA files) lies in a
// temporary folder the sandbox would hide.
QStringList UnitHardening(bool systemScope, const QString& dataRoot, const QStringList& paths);

// True when USER can pass through every folder above PROGRAM and run it;
// else false with *ERROR naming the closed folder.
bool ServiceUserCanRun(const QString& user, const QString& program, QString* error);

// Gives PATH and everything below it to USER (symbolic links are changed
// themselves, never followed). Regular files with more than one link are
// passed over (a hard link could give away a file outside PATH) and listed in
// *SKIPPED (when given).
bool HandOverTreeToUser(const QString& user, const QString& path, QString* error, QStringList* skipped = nullptr);

// The log line that says FILE was not given to USER for its links.
QString HandOverSkippedText(const QString& file, const QString& user);

}  // namespace ok
