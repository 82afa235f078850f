/*
 * Finds the first thing on a path that is not the plain folder or file it should be, and puts it
 * into words. ExaminePath goes down one component at a time with lstat, so a link is seen as
 * itself, and stops at the first misfit; DescribeObstacle turns that result into a phrase.
 * FolderNotListable covers what the walk does not test: whether this process may list and enter a
 * folder.
 */
#include "platform/PathObstacle.h"

#include "platform/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

QString KindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    return QStringLiteral("a file");
}

PathState ObstacleAt(const QString& at, const QString& what) { return {PathState::Obstacle, at, what}; }

}  // namespace

PathState ExaminePath(const QString& base, const QString& path, PlainEntry last)
{
    const QString top = QDir::cleanPath(QFileInfo(base).absoluteFilePath());
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts =
        full.startsWith(top + QLatin1Char('/')) ? full.mid(top.size() + 1).split(QLatin1Char('/')) : QStringList();
    // A PATH equal to BASE or outside it leaves nothing to walk and counts as Plain.
    if (parts.isEmpty()) return {};
    QString at = top;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += QLatin1Char('/') + parts[i];
        const bool isLast = i + 1 == parts.size();
        const QByteArray native = QFile::encodeName(at);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0) {
            const int code = errno;
            // Only ENOENT means missing; EACCES, say, leaves open what is there and so becomes an
            // obstacle.
            if (code == ENOENT) return {PathState::Missing, at, {}};
            return ObstacleAt(at, QStringLiteral("something that cannot be examined (%1)").arg(ErrnoText(code)));
        }
        // For "a/b" with File, "a" must be a folder and "b" a regular file.
        const bool wantFolder = !isLast || last == PlainEntry::Folder;
        if (wantFolder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return ObstacleAt(at, KindOf(info.st_mode));
        if (isLast && !wantFolder) {
            // O_NONBLOCK: what was a file a moment ago may be a FIFO by now.
            const FileDescriptor file(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!file.IsOpen()) {
                const int code = errno;
                return ObstacleAt(at, QStringLiteral("a file that cannot be read (%1)").arg(ErrnoText(code)));
            }
        }
    }
    return {};
}

// Expects an Obstacle: a Missing state has an empty WHAT, and the phrase would stop after "is".
QString DescribeObstacle(const PathState& state)
{
    return QLatin1Char('"') + state.at + QStringLiteral("\" is ") + state.what;
}

std::optional<QString> FolderNotListable(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const auto reason = [](const char* what, int code) {
        return QStringLiteral("it cannot be %1: %2")
            .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(code)));
    };
    // Reading a folder's list needs leave to read it; a link or anything but
    // a folder in its place is the obstacle checks' to say, and is not followed.
    const int listed = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (listed < 0) {
        const int code = errno;
        // With these flags a symbolic link fails with ELOOP or ENOTDIR, so neither is reported as
        // a lack of permission.
        if (code == ENOENT || code == ENOTDIR || code == ELOOP) return std::nullopt;
        return reason("listed", code);
    }
    // Listed, yet nothing in it can be opened without leave to enter it.
    const int entered = ::openat(listed, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Taken before close can overwrite errno; it means something only when the openat failed.
    const int code = errno;
    ::close(listed);
    if (entered < 0) return reason("entered", code);
    ::close(entered);
    return std::nullopt;
}

}  // namespace ok
