#include "platform/SystemdServiceBackend.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

constexpr std::chrono::seconds kSystemctlBound(30);
constexpr char kDefaultServiceUser[] = "ostrikkztr";

void SetError(QString* error, const QString& text)
{
    if (error != nullptr) *error = text;
}

// A value inside double quotes of a unit file: C-style escapes, and '%'
// doubled so no specifier is expanded. Empty when the text cannot be put on
// one line of a unit safely.
QString QuotedUnitValue(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The same folder, also through symbolic links or a trailing separator.
bool SamePlace(const QString& a, const QString& b)
{
    const auto place = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
    };
    return place(a) == place(b);
}

uid_t g_handOverUid = 0;
gid_t g_handOverGid = 0;
int g_handOverErrno = 0;

int HandOverEntry(const char* path, const struct stat*, int, struct FTW*)
{
    if (::lchown(path, g_handOverUid, g_handOverGid) != 0) {
        g_handOverErrno = errno;
        return 1;
    }
    return 0;
}

}  // namespace

bool HandOverTreeToUser(const QString& user, const QString& path, QString* error)
{
    const passwd* account = ::getpwnam(user.toLocal8Bit().constData());
    if (account == nullptr) {
        SetError(error, QStringLiteral("The service user %1 does not exist.").arg(user));
        return false;
    }
    // The account must be able to pass through every folder above PATH.
    for (QString above = QFileInfo(path).absolutePath();; above = QFileInfo(above).absolutePath()) {
        struct stat info {};
        if (::stat(QFile::encodeName(above).constData(), &info) != 0) {
            SetError(error,
                     QStringLiteral("%1 cannot be read: %2").arg(above, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        if ((info.st_mode & S_IXOTH) == 0 && info.st_uid != account->pw_uid) {
            SetError(error, QStringLiteral("The service user %1 cannot reach %2: %3 is closed to other users. "
                                           "Set OSTRIK_DATA_DIR to a folder such as /var/lib/OstrikKestrana.")
                                .arg(user, path, above));
            return false;
        }
        if (above == QLatin1String("/") || above.isEmpty()) break;
    }
    g_handOverUid = account->pw_uid;
    g_handOverGid = account->pw_gid;
    g_handOverErrno = 0;
    const QByteArray native = QFile::encodeName(path);
    if (::nftw(native.constData(), HandOverEntry, 16, FTW_PHYS) != 0) {
        SetError(error, QStringLiteral("%1 cannot be given to %2: %3")
                            .arg(path, user,
                                 QString::fromLocal8Bit(std::strerror(g_handOverErrno ? g_handOverErrno : errno))));
        return false;
    }
    return true;
}

SystemdServiceBackend::SystemdServiceBackend(SystemdServiceSetup setup) : m_setup(std::move(setup))
{
    if (m_setup.runner == nullptr) m_setup.runner = &m_defaultRunner;
    if (!m_setup.handOver) m_setup.handOver = HandOverTreeToUser;
    if (!m_setup.userExists) {
        m_setup.userExists = [](const QString& user) { return ::getpwnam(user.toLocal8Bit().constData()) != nullptr; };
    }
}

SystemdServiceSetup SystemdServiceBackend::ForThisUser(const QString& programFolder, const QString& dataRoot)
{
    SystemdServiceSetup setup;
    setup.programFolder = programFolder;
    setup.dataRoot = dataRoot;
    setup.systemScope = ::geteuid() == 0;
    if (setup.systemScope) {
        setup.unitFolder = QStringLiteral("/etc/systemd/system");
        setup.serviceUser = QLatin1String(kDefaultServiceUser);
    } else {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty()) config = JoinPath(QDir::homePath(), QStringLiteral(".config"));
        setup.unitFolder = JoinPath({config, QStringLiteral("systemd"), QStringLiteral("user")});
    }
    return setup;
}

QString SystemdServiceBackend::UnitFilePath(const QString& name) const
{
    return JoinPath(m_setup.unitFolder, name + QStringLiteral(".service"));
}

QString SystemdServiceBackend::UnitText() const
{
    const QString program = QuotedUnitValue(JoinPath(m_setup.programFolder, QStringLiteral("Tollwick")));
    const QString environment = QuotedUnitValue(QStringLiteral("OSTRIK_DATA_DIR=") + m_setup.dataRoot);
    if (program.isEmpty() || environment.isEmpty() || m_setup.dataRoot.isEmpty()) return {};
    QString text = QStringLiteral(
        "[Unit]\n"
        "Description=Ostrik Kestrana scheduler (Tollwick)\n"
        "After=network-online.target\n"
        "Wants=network-online.target\n"
        "\n"
        "[Service]\n"
        "Type=exec\n");
    text += QStringLiteral("ExecStart=%1\n").arg(program);
    text += QStringLiteral("Environment=%1\n").arg(environment);
    if (m_setup.systemScope) {
        // The scheduler never runs as root: the unit needs an account of its own.
        const QString& user = m_setup.serviceUser;
        if (user.isEmpty() || user == QLatin1String("root") || QuotedUnitValue(user).isEmpty() ||
            user.contains(QLatin1Char(' '))) {
            return {};
        }
        text += QStringLiteral("User=%1\nGroup=%1\n").arg(m_setup.serviceUser);
        text += QStringLiteral("NoNewPrivileges=yes\n");
    }
    text += QStringLiteral(
        "UMask=0077\n"
        "Restart=on-failure\n"
        "RestartSec=30\n"
        "TimeoutStopSec=30\n"
        "\n"
        "[Install]\n");
    text += m_setup.systemScope ? QStringLiteral("WantedBy=multi-user.target\n")
                                : QStringLiteral("WantedBy=default.target\n");
    return text;
}

CommandResult SystemdServiceBackend::Systemctl(const QStringList& arguments)
{
    QStringList argv{QStringLiteral("systemctl")};
    if (!m_setup.systemScope) argv << QStringLiteral("--user");
    argv << arguments;
    return m_setup.runner->Run(argv, kSystemctlBound);
}

bool SystemdServiceBackend::SystemctlOk(const QStringList& arguments, QString* error)
{
    const CommandResult result = Systemctl(arguments);
    if (result.Succeeded()) return true;
    SetError(error, result.errorText.isEmpty()
                        ? QStringLiteral("systemctl %1 failed").arg(arguments.join(QLatin1Char(' ')))
                        : result.errorText);
    return false;
}

bool SystemdServiceBackend::HandOverData(QString* error)
{
    if (!m_setup.systemScope) return true;
    return m_setup.handOver(m_setup.serviceUser, m_setup.dataRoot, error);
}

bool SystemdServiceBackend::IsRegistered(const QString& name) { return QFileInfo(UnitFilePath(name)).isFile(); }

bool SystemdServiceBackend::Register(const QString& name, QString* error)
{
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
        if (!m_setup.userExists(user)) {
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
        if (!MakeOwnerOnlyFolder(m_setup.dataRoot) || !HandOverData(error)) return false;
    }
    if (!QDir().mkpath(m_setup.unitFolder)) {
        SetError(error, QStringLiteral("%1 cannot be created.").arg(m_setup.unitFolder));
        return false;
    }
    QSaveFile unit(UnitFilePath(name));
    if (!unit.open(QIODevice::WriteOnly)) {
        SetError(error, unit.errorString());
        return false;
    }
    unit.write(text.toUtf8());
    if (!unit.commit()) {
        SetError(error, unit.errorString());
        return false;
    }
    QFile::setPermissions(UnitFilePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString unitName = name + QStringLiteral(".service");
    return SystemctlOk({QStringLiteral("daemon-reload")}, error) &&
           SystemctlOk({QStringLiteral("enable"), unitName}, error);
}

bool SystemdServiceBackend::Unregister(const QString& name, QString* error)
{
    const QString unitName = name + QStringLiteral(".service");
    Systemctl({QStringLiteral("disable"), unitName});
    QFile unit(UnitFilePath(name));
    if (unit.exists() && !unit.remove()) {
        SetError(error, unit.errorString());
        return false;
    }
    return SystemctlOk({QStringLiteral("daemon-reload")}, error);
}

bool SystemdServiceBackend::RequestStart(const QString& name, QString* error)
{
    return SystemctlOk({QStringLiteral("start"), name + QStringLiteral(".service")}, error);
}

bool SystemdServiceBackend::RequestStop(const QString& name, QString* error)
{
    return SystemctlOk({QStringLiteral("stop"), QStringLiteral("--no-block"), name + QStringLiteral(".service")},
                       error);
}

bool SystemdServiceBackend::QueryStatus(const QString& name, ServiceStatus* status, QString* error)
{
    *status = ServiceStatus{};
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
    for (const QByteArray& line : result.output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == "LoadState") load = value;
        if (key == "ActiveState") active = value;
        if (key == "ExecMainStatus") status->exitCode = value.toInt();
    }
    if (load == QLatin1String("not-found")) {
        status->state = kServiceCannotOpen;
    } else if (active == QLatin1String("active")) {
        status->state = kServiceRunning;
    } else if (active == QLatin1String("inactive") || active == QLatin1String("failed")) {
        status->state = kServiceStopped;
    } else if (active == QLatin1String("activating")) {
        status->state = kServiceStartPending;
        status->waitHintMs = 10000;
    } else if (active == QLatin1String("deactivating")) {
        status->state = kServiceStopPending;
    } else {
        status->state = kServiceOther;
    }
    return true;
}

}  // namespace ok
