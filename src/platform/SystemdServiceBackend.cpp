/*
 * Writes, enables and drives the scheduler's systemd unit and reports its state. The constructor
 * fills the setup's missing hooks and merges the variables of an installed unit with the
 * console's, so UnitText can build the whole unit from members alone. Register and IsCurrent both
 * go by that text: the first writes it, the second compares it with the installed file byte for
 * byte. In system scope the service account must exist, reach the program and own the data root
 * before the unit file is written. Calls to systemctl pass through Systemctl, which adds the scope
 * and the time bound.
 */
#include "platform/SystemdServiceBackend.h"

#include "platform/Folders.h"
#include "platform/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

// Also bounds the useradd call in Register.
constexpr std::chrono::seconds kSystemctlBound(30);
constexpr char kDefaultServiceUser[] = "ostrikkztr";

// ERROR may be null, as in the calls made by DataOwner and IsCurrent; the text is then dropped.
void SetError(QString* error, const QString& text)
{
    if (error != nullptr) *error = text;
}

// A value inside double quotes of a unit file: C-style escapes, and '%'
// doubled so no specifier is expanded. Empty when the text cannot be put on
// one line of a unit safely.
QString QuotedUnitValue(const QString& text)
{
    // An accepted value has at least its two quotes, even for an empty text, so an empty result
    // can only mean a refusal. Example: 5% "a" becomes "5%% \"a\"" with the outer quotes included.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        // A line feed would end the unit line and turn the rest of the value into a line of its
        // own, so a control character refuses the whole value.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The value of a unit line written by QuotedUnitValue, or a bare one.
QString UnquotedUnitValue(const QString& value)
{
    // A lone quote both starts and ends the text; the size test hands it back as it is.
    if (!value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"')) || value.size() < 2) return value;
    QString text;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        QChar c = value.at(i);
        // The bound keeps the closing quote from being taken as the escaped character: in "a\" the
        // backslash stands right before it and stays a plain backslash. Pairs that QuotedUnitValue
        // does not write, such as \n, also stay as two characters.
        if ((c == QLatin1Char('\\') || c == QLatin1Char('%')) && i + 2 < value.size()) {
            const QChar next = value.at(i + 1);
            if ((c == QLatin1Char('\\') && (next == QLatin1Char('\\') || next == QLatin1Char('"'))) ||
                (c == QLatin1Char('%') && next == QLatin1Char('%'))) {
                c = next;
                ++i;
            }
        }
        text += c;
    }
    return text;
}

// True when PATH lies in /tmp or /var/tmp, which a private /tmp hides.
bool InTemporaryFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString& folder : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
        // The added slash keeps a neighbour such as /tmpdata from counting as inside /tmp. The
        // path is compared as cleaned text, so /tmp/../srv counts as /srv.
        if (clean == folder || clean.startsWith(folder + QLatin1Char('/'))) return true;
    }
    return false;
}

// The same folder, also through symbolic links or a trailing separator.
bool SamePlace(const QString& a, const QString& b)
{
    const auto place = [](const QString& path) {
        // canonicalFilePath is empty for a path that does not exist, such as a data root not
        // created yet; the cleaned absolute path then stands in for it.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
    };
    return place(a) == place(b);
}

// Gives everything in the folder open as DIR_FD (at PATH) to UID/GID. Each
// entry is opened once, without following a link and without reading it
// (O_PATH: a FIFO does not wait, a link is the link itself); its type and link
// count come from that descriptor and its owner is changed through it, so an
// entry swapped meanwhile (a folder for a hard link) is never given away by
// its name. A regular file with more than one link is passed over and added
// to *SKIPPED: another of its names may lie outside the data root, and the
// file is not the data root's to give.
bool HandOverEntriesBelow(int dirFd, const QString& path, uid_t uid, gid_t gid, int* failure, QStringList* skipped)
{
    bool listed = false;
    // An empty list may be just an empty folder, so LISTED carries the failure.
    const QList<QByteArray> names = FolderEntries(dirFd, &listed);
    if (!listed) {
        *failure = errno;
        return false;
    }
    for (const QByteArray& name : names) {
        const FileDescriptor entry(::openat(dirFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!entry.IsOpen()) {
            if (errno == ENOENT) continue;  // gone meanwhile
            *failure = errno;
            return false;
        }
        if (::fstat(entry.Get(), &info) != 0) {
            *failure = errno;
            return false;
        }
        const QString entryPath = JoinPath(path, QFile::decodeName(name));
        // Only regular files are tested: a folder commonly counts several links, for its own "."
        // and the ".." of each subfolder.
        if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
            skipped->append(entryPath);
            continue;
        }
        // The empty name with AT_EMPTY_PATH makes the call act on the descriptor itself; plain
        // fchown refuses a descriptor opened with O_PATH.
        if (::fchownat(entry.Get(), "", uid, gid, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
            *failure = errno;
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            // The folder opened, listable, through its own descriptor: "." of
            // it is no name that can be swapped.
            const FileDescriptor sub(::openat(entry.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!sub.IsOpen()) {
                *failure = errno;
                return false;
            }
            // The first failure ends the whole walk. Entries changed until then keep their new
            // owner, and a repeated run starts again from the top.
            if (!HandOverEntriesBelow(sub.Get(), entryPath, uid, gid, failure, skipped)) return false;
        }
    }
    return true;
}

// The account USER; null, with *ERROR set, when there is none.
const passwd* ServiceAccount(const QString& user, QString* error)
{
    // The record lies in storage of the C library that a later account lookup may overwrite, so
    // callers must not free it or keep it across another lookup.
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    if (account == nullptr) SetError(error, QStringLiteral("The service user %1 does not exist.").arg(user));
    return account;
}

// Whether ACCOUNT can pass through every folder above PATH; *CLOSED gets the
// first one it cannot (empty when none). False when a folder cannot be read.
bool CanPassTo(const passwd& account, const QString& path, QString* closed, QString* error)
{
    closed->clear();
    // Climbs from the nearest folder to the root: for /opt/x/prog it looks at /opt/x, /opt and /.
    // *CLOSED is therefore the deepest closed folder. A true result only says that the walk could
    // be made; callers have to look at *CLOSED as well.
    for (QString above = QFileInfo(path).absolutePath();; above = QFileInfo(above).absolutePath()) {
        struct stat info {};
        if (::stat(QFile::encodeName(above).constData(), &info) != 0) {
            SetError(error, QStringLiteral("%1 cannot be read: %2").arg(above, ErrnoText(errno)));
            return false;
        }
        // Ownership and the search bit for others decide; group membership is not looked at. A
        // folder of root with mode 0750 counts as closed even to a member of its group.
        if ((info.st_mode & S_IXOTH) == 0 && info.st_uid != account.pw_uid) {
            *closed = above;
            return true;
        }
        if (above == QLatin1String("/") || above.isEmpty()) return true;
    }
}

}  // namespace

QString HandOverSkippedText(const QString& file, const QString& user)
{
    // Both texts go in with one arg call, so a "%2" inside a file name is not taken for a place
    // marker.
    return QStringLiteral(
               "%1 was not given to %2: it has more than one link, and another of its names may lie "
               "outside the data folder.")
        .arg(file, user);
}

bool ServiceUserCanRun(const QString& user, const QString& program, QString* error)
{
    const passwd* account = ServiceAccount(user, error);
    if (account == nullptr) return false;
    QString closed;
    if (!CanPassTo(*account, program, &closed, error)) return false;
    struct stat info {};
    // The program's own mode matters only once the folders above are open, so the message names a
    // closed folder before a closed program.
    if (closed.isEmpty() && ::stat(QFile::encodeName(program).constData(), &info) == 0 &&
        (info.st_mode & S_IXOTH) == 0 && info.st_uid != account->pw_uid) {
        closed = program;
    }
    if (closed.isEmpty()) return true;
    SetError(error, QStringLiteral("The service user %1 cannot run %2: %3 is closed to other users. As root, "
                                   "scripts/run.sh installs the programs into /opt/OstrikKestrana.")
                        .arg(user, program, closed));
    return false;
}

HandedOnEnvironment UnitEnvironment(const QString& unitText)
{
    HandedOnEnvironment environment;
    for (const QString& line : unitText.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("Environment="))) continue;
        // 12 is the length of "Environment=". The rest of the line is taken as one assignment,
        // which is how UnitText writes them.
        const QString assignment = UnquotedUnitValue(line.mid(12).trimmed());
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        // The first '=' splits, so a value may hold more of them: A=b=c gives A and b=c. An
        // assignment with nothing before the '=' is dropped.
        if (eq > 0) environment.append({assignment.left(eq), assignment.mid(eq + 1)});
    }
    return environment;
}

QStringList UnitHardening(bool systemScope, const QString& dataRoot, const QStringList& paths)
{
    // Needs no namespaces: seccomp filters and a personality lock only.
    const QStringList filters{
        QStringLiteral("RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX"),
        QStringLiteral("RestrictSUIDSGID=yes"),
        QStringLiteral("LockPersonality=yes"),
        QStringLiteral("SystemCallFilter=@system-service"),
        // A call outside the set fails with an error the program reports,
        // instead of killing the scheduler without a word.
        QStringLiteral("SystemCallErrorNumber=EPERM"),
    };
    // Stands in both scopes: without privileges, a seccomp filter can be installed only when no
    // new privileges can be gained.
    QStringList lines{QStringLiteral("NoNewPrivileges=yes")};
    if (!systemScope) return lines + filters;
    // ProtectSystem=strict makes the file tree read-only for the service, so ReadWritePaths has to
    // open the data root again or the scheduler could not write there. UnitText has already
    // refused a data root that cannot be quoted, so the value is not empty here.
    lines << QStringLiteral("ProtectSystem=strict")
          << QStringLiteral("ReadWritePaths=%1").arg(QuotedUnitValue(dataRoot))
          << QStringLiteral("ProtectHome=read-only");
    if (std::none_of(paths.begin(), paths.end(), InTemporaryFolder)) lines << QStringLiteral("PrivateTmp=yes");
    // The empty CapabilityBoundingSet= is a setting of its own: it takes every capability away,
    // while leaving the line out would keep the default set.
    lines << QStringLiteral("PrivateDevices=yes") << QStringLiteral("ProtectKernelTunables=yes")
          << QStringLiteral("ProtectKernelModules=yes") << QStringLiteral("ProtectControlGroups=yes")
          << QStringLiteral("CapabilityBoundingSet=");
    return lines + filters;
}

bool HandOverTreeToUser(const QString& user, const QString& path, QString* error, QStringList* skipped)
{
    QStringList passedOver;
    // Lets the walk append without a null test; the list is dropped on return.
    if (skipped == nullptr) skipped = &passedOver;
    const passwd* account = ServiceAccount(user, error);
    if (account == nullptr) return false;
    // The account must be able to pass through every folder above PATH.
    QString closed;
    // Checked before any owner is changed, so an unreachable data root is refused untouched.
    if (!CanPassTo(*account, path, &closed, error)) return false;
    if (!closed.isEmpty()) {
        SetError(error, QStringLiteral("The service user %1 cannot reach %2: %3 is closed to other users. "
                                       "Set OSTRIK_DATA_DIR to a folder such as /var/lib/OstrikKestrana.")
                            .arg(user, path, closed));
        return false;
    }
    // O_NOFOLLOW refuses a PATH whose last part is a symbolic link; links further up are still
    // followed.
    const FileDescriptor top(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // Stays 0 when the open or the fchown of the top folder fails, and errno is then used for the
    // message. The walk below stores its error here at once, because cleanup on the way back up
    // may change errno.
    int failure = 0;
    if (!top.IsOpen() || ::fchown(top.Get(), account->pw_uid, account->pw_gid) != 0 ||
        !HandOverEntriesBelow(top.Get(), path, account->pw_uid, account->pw_gid, &failure, skipped)) {
        SetError(error,
                 QStringLiteral("%1 cannot be given to %2: %3").arg(path, user, ErrnoText(failure ? failure : errno)));
        return false;
    }
    return true;
}

SystemdServiceBackend::SystemdServiceBackend(SystemdServiceSetup setup) : m_setup(std::move(setup))
{
    // The pointer then leads into this object, so a copy of m_setup must not be used after the
    // backend is gone.
    if (m_setup.runner == nullptr) m_setup.runner = &m_defaultRunner;
    if (!m_setup.handOver) m_setup.handOver = HandOverTreeToUser;
    if (!m_setup.canRun) m_setup.canRun = ServiceUserCanRun;
    if (!m_setup.userExists) {
        m_setup.userExists = [](const QString& user) { return ::getpwnam(user.toLocal8Bit().constData()) != nullptr; };
    }
    // What an installed unit hands on stays unless the console sets it anew.
    QFile unit(UnitFilePath(QString::fromLatin1(kSchedulerServiceName)));
    // Stays empty when no unit file can be read, as before the first registration.
    HandedOnEnvironment previous;
    if (unit.open(QIODevice::ReadOnly)) previous = UnitEnvironment(QString::fromUtf8(unit.readAll()));
    // Settled once, here: a unit file or an environment changed later is not seen by this object.
    // The variables come from the unit named kSchedulerServiceName, whatever name the other
    // methods are given.
    m_handedOn = MergeHandedOn(previous, HandedOnVariables(m_setup.environment));
}

SystemdServiceSetup SystemdServiceBackend::ForThisUser(const QString& programFolder, const QString& dataRoot)
{
    SystemdServiceSetup setup;
    setup.programFolder = programFolder;
    setup.dataRoot = dataRoot;
    // The effective user decides, so a console started through sudo sets up the system unit.
    setup.systemScope = ::geteuid() == 0;
    setup.environment = QProcessEnvironment::systemEnvironment();
    if (setup.systemScope) {
        setup.unitFolder = QStringLiteral("/etc/systemd/system");
        setup.serviceUser = QLatin1String(kDefaultServiceUser);
    } else {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // An empty XDG_CONFIG_HOME counts as unset. For the home /home/u the units then go to
        // /home/u/.config/systemd/user.
        if (config.isEmpty()) config = JoinPath(QDir::homePath(), QStringLiteral(".config"));
        setup.unitFolder = JoinPath({config, QStringLiteral("systemd"), QStringLiteral("user")});
    }
    return setup;
}

QString SystemdServiceBackend::UnitFilePath(const QString& name) const
{
    return JoinPath(m_setup.unitFolder, name + QStringLiteral(".service"));
}

QString SystemdServiceBackend::SchedulerPath() const
{
    return JoinPath(m_setup.programFolder, QStringLiteral("Tollwick"));
}

QString SystemdServiceBackend::UnitText() const
{
    const QString programPath = SchedulerPath();
    const QString program = QuotedUnitValue(programPath);
    // The quotes enclose name and value together, so a value with spaces remains one assignment.
    QStringList environment{QuotedUnitValue(QStringLiteral("OSTRIK_DATA_DIR=") + m_setup.dataRoot)};
    for (const auto& [name, value] : m_handedOn) environment << QuotedUnitValue(name + QLatin1Char('=') + value);
    // One refused value voids the whole unit, since contains(QString()) finds any empty entry. The
    // data root needs its own test: with an empty one the assignment still holds its name and
    // would pass.
    if (program.isEmpty() || environment.contains(QString()) || m_setup.dataRoot.isEmpty()) return {};
    // With Type=exec a start counts as done only when the program has been executed, so a program
    // that cannot be launched makes the start itself fail.
    QString text = QStringLiteral(
        "[Unit]\n"
        "Description=Ostrik Kestrana scheduler (Tollwick)\n"
        "After=network-online.target\n"
        "Wants=network-online.target\n"
        "\n"
        "[Service]\n"
        "Type=exec\n");
    text += QStringLiteral("ExecStart=%1\n").arg(program);
    for (const QString& assignment : environment) text += QStringLiteral("Environment=%1\n").arg(assignment);
    if (m_setup.systemScope) {
        // The scheduler never runs as root: the unit needs an account of its own.
        const QString& user = m_setup.serviceUser;
        // The User= line is written without quotes, so a name with a space is refused;
        // QuotedUnitValue serves here only to detect control characters.
        if (user.isEmpty() || user == QLatin1String("root") || QuotedUnitValue(user).isEmpty() ||
            user.contains(QLatin1Char(' '))) {
            return {};
        }
        // Group= takes a group with the account's name, which the --user-group option in Register
        // creates.
        text += QStringLiteral("User=%1\nGroup=%1\n").arg(m_setup.serviceUser);
    }
    // on-failure leaves a scheduler that ended with exit code 0 stopped, while one that crashed
    // comes back after 30 seconds. A stop that outlasts TimeoutStopSec ends in a kill.
    text += QStringLiteral(
        "UMask=0077\n"
        "Restart=on-failure\n"
        "RestartSec=30\n"
        "TimeoutStopSec=30\n");
    // The paths the scheduler must still see inside its sandbox; a single one below /tmp or
    // /var/tmp is enough to leave PrivateTmp out.
    const QStringList paths = QStringList{programPath, m_setup.dataRoot} + HandedOnFiles(m_handedOn);
    for (const QString& line : UnitHardening(m_setup.systemScope, m_setup.dataRoot, paths)) text += line + '\n';
    text += QStringLiteral("\n[Install]\n");
    // The target that enable links the unit to: multi-user.target belongs to the system manager,
    // and a user manager starts default.target.
    text += m_setup.systemScope ? QStringLiteral("WantedBy=multi-user.target\n")
                                : QStringLiteral("WantedBy=default.target\n");
    return text;
}

CommandResult SystemdServiceBackend::Systemctl(const QStringList& arguments)
{
    QStringList argv{QStringLiteral("systemctl")};
    // Without --user, systemctl would address the system manager, which does not know the units of
    // a user's folder.
    if (!m_setup.systemScope) argv << QStringLiteral("--user");
    argv << arguments;
    return m_setup.runner->Run(argv, kSystemctlBound);
}

bool SystemdServiceBackend::SystemctlOk(const QStringList& arguments, QString* error)
{
    const CommandResult result = Systemctl(arguments);
    if (result.Succeeded()) return true;
    // A command that failed without a message still gets a text, such as "systemctl daemon-reload
    // failed".
    SetError(error, result.errorText.isEmpty()
                        ? QStringLiteral("systemctl %1 failed").arg(arguments.join(QLatin1Char(' ')))
                        : result.errorText);
    return false;
}

bool SystemdServiceBackend::HandOverData(QString* error)
{
    // A user unit runs under the account that registers it, so there is no other owner to give the
    // data to.
    if (!m_setup.systemScope) return true;
    QStringList skipped;
    const bool handedOver = m_setup.handOver(m_setup.serviceUser, m_setup.dataRoot, error, &skipped);
    // Logged even when the hand-over failed, so files passed over before the failure are not lost
    // from the log.
    for (const QString& file : skipped) Notice(HandOverSkippedText(file, m_setup.serviceUser));
    return handedOver;
}

bool SystemdServiceBackend::DataOwner(uid_t* uid, gid_t* gid)
{
    // On false, *UID and *GID keep what they held.
    if (!m_setup.systemScope) return false;
    const passwd* account = ServiceAccount(m_setup.serviceUser, nullptr);
    if (account == nullptr) return false;
    *uid = account->pw_uid;
    *gid = account->pw_gid;
    return true;
}

// Goes by the unit file alone, without asking systemd.
bool SystemdServiceBackend::IsRegistered(const QString& name) { return QFileInfo(UnitFilePath(name)).isFile(); }

bool SystemdServiceBackend::IsCurrent(const QString& name)
{
    // A unit that could not be registered now never replaces the one in place.
    const QString text = UnitText();
    if (text.isEmpty()) return true;
    // The reason is not wanted here, only the answer, hence the null error.
    if (m_setup.systemScope && !m_setup.canRun(m_setup.serviceUser, SchedulerPath(), nullptr)) {
        return true;
    }
    QFile unit(UnitFilePath(name));
    // A unit file that is missing or cannot be read counts as out of date, and so does one edited
    // by hand.
    return unit.open(QIODevice::ReadOnly) && unit.readAll() == text.toUtf8();
}

bool SystemdServiceBackend::Register(const QString& name, QString* error)
{
    // Built before anything is changed, so a refused text leaves accounts, folders and units as
    // they were.
    const QString text = UnitText();
    if (text.isEmpty()) {
        SetError(error, QStringLiteral("The program or data folder cannot be named in a unit file."));
        return false;
    }
    if (m_setup.systemScope) {
        // The service account gets the data root; were that the program
        // folder, it could replace the programs that root runs.
        if (SamePlace(m_setup.dataRoot, m_setup.programFolder)) {
            SetError(error, QStringLiteral("The data folder must not be the program folder when the scheduler runs "
                                           "under its own account: set OSTRIK_DATA_DIR (for example "
                                           "/var/lib/OstrikKestrana)."));
            return false;
        }
        const QString& user = m_setup.serviceUser;
        // An account that exists already is used as it is, so registering again does not run
        // useradd.
        if (!m_setup.userExists(user)) {
            // A system account without a home or a login shell; it exists only to run the service.
            const CommandResult added = m_setup.runner->Run(
                {QStringLiteral("useradd"), QStringLiteral("--system"), QStringLiteral("--user-group"),
                 QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"),
                 QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), user},
                kSystemctlBound);
            if (!added.Succeeded()) {
                SetError(error, QStringLiteral("The service user %1 cannot be created: %2").arg(user, added.errorText));
                return false;
            }
        }
        // A unit whose program the account cannot reach would fail at every start.
        if (!m_setup.canRun(user, SchedulerPath(), error)) return false;
        if (!MakeOwnerOnlyFolder(m_setup.dataRoot)) {
            SetError(error, QStringLiteral("The data folder %1 cannot be created.").arg(m_setup.dataRoot));
            return false;
        }
        // Comes after the folder is created and before the unit is written, so no new unit is
        // installed for data its account does not own.
        if (!HandOverData(error)) return false;
    }
    if (!QDir().mkpath(m_setup.unitFolder)) {
        SetError(error, QStringLiteral("%1 cannot be created.").arg(m_setup.unitFolder));
        return false;
    }
    QString why;
    if (!WriteFileAtomically(UnitFilePath(name), text.toUtf8(), 0644, &why)) {
        SetError(error, CannotWriteText(UnitFilePath(name), why));
        return false;
    }
    const QString unitName = name + QStringLiteral(".service");
    // The reload makes systemd read the new text before enable works on it. Nothing is started;
    // that is left to RequestStart. If either step fails, the unit file stays, so IsRegistered is
    // true although Register returned false.
    return SystemctlOk({QStringLiteral("daemon-reload")}, error) &&
           SystemctlOk({QStringLiteral("enable"), unitName}, error);
}

bool SystemdServiceBackend::Unregister(const QString& name, QString* error)
{
    const QString unitName = name + QStringLiteral(".service");
    // The outcome is not looked at, so a unit that was never enabled can still be removed. A
    // running scheduler keeps running, since disable alone does not stop it.
    Systemctl({QStringLiteral("disable"), unitName});
    QFile unit(UnitFilePath(name));
    // A unit file already gone is no error; the reload still follows so that systemd forgets the
    // unit.
    if (unit.exists() && !unit.remove()) {
        SetError(error, unit.errorString());
        return false;
    }
    return SystemctlOk({QStringLiteral("daemon-reload")}, error);
}

bool SystemdServiceBackend::RequestStart(const QString& name, QString* error)
{
    // Waits for the start to finish, up to kSystemctlBound.
    return SystemctlOk({QStringLiteral("start"), name + QStringLiteral(".service")}, error);
}

bool SystemdServiceBackend::RequestStop(const QString& name, QString* error)
{
    // A stop may take the 30 seconds of TimeoutStopSec, as long as the bound on the command
    // itself. With --no-block the call returns once the stop is queued, and QueryStatus shows its
    // progress.
    return SystemctlOk({QStringLiteral("stop"), QStringLiteral("--no-block"), name + QStringLiteral(".service")},
                       error);
}

bool SystemdServiceBackend::QueryStatus(const QString& name, ServiceStatus* status, QString* error)
{
    *status = ServiceStatus{};
    // Not installed is an answer, not an error: the result is true and systemctl is not called.
    if (!IsRegistered(name)) {
        status->state = kServiceCannotOpen;
        return true;
    }
    const CommandResult result =
        Systemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState,ExecMainStatus"),
                   name + QStringLiteral(".service")});
    if (!result.Succeeded()) {
        SetError(error, result.errorText);
        return false;
    }
    QString load;
    QString active;
    // Lines have the form ExecMainStatus=3 and are matched by key, so their order does not matter.
    // The empty piece after the last line feed has no '=' and is skipped.
    for (const QByteArray& line : result.output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "LoadState") load = value;
        if (key == "ActiveState") active = value;
        if (key == "ExecMainStatus") status->exitCode = value.toInt();
    }
    // Possible although the unit file exists, when systemd has not loaded it, for example because
    // a reload failed.
    if (load == QLatin1String("not-found")) {
        status->state = kServiceCannotOpen;
    } else if (active == QLatin1String("active")) {
        status->state = kServiceRunning;
    } else if (active == QLatin1String("inactive") || active == QLatin1String("failed")) {
        // A failed unit counts as stopped too; exitCode is what can tell it from a clean end.
        status->state = kServiceStopped;
    } else if (active == QLatin1String("activating")) {
        // systemd also says "activating" while it waits out RestartSec after a crash, so this
        // state can last far longer than a start takes.
        status->state = kServiceStartPending;
        status->waitHintMs = 10000;
    } else if (active == QLatin1String("deactivating")) {
        status->state = kServiceStopPending;
    } else {
        // States such as "reloading", and an answer without ActiveState, end up here.
        status->state = kServiceOther;
    }
    return true;
}

}  // namespace ok
