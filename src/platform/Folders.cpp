/*
 * Settles where the programs find their shipped files and where they write, and builds, checks and
 * creates paths there. DataRoot falls back to ProgramFolder, so an override of the program folder
 * moves the data root too while OSTRIK_DATA_DIR is unset. The link check and the folder maker both
 * ask DataRoot anew on each call. The override is the only state kept here, and a mutex guards it.
 */
#include "platform/Folders.h"

#include "platform/SafeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

QMutex g_overrideMutex;
QString g_programFolderOverride;

// Stops at one character, so "/" stays whole while "/srv/data//" becomes "/srv/data".
QString StripTrailingSeparators(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

}  // namespace

QString ProgramFolder()
{
    {
        QMutexLocker lock(&g_overrideMutex);
        // The caller's copy is made before the lock is released.
        if (!g_programFolderOverride.isEmpty()) return g_programFolderOverride;
    }
    if (QCoreApplication::instance() != nullptr) {
        return StripTrailingSeparators(QCoreApplication::applicationDirPath());
    }
    // applicationDirPath needs the application object; without one, the kernel's link to the
    // running executable gives the folder.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return StripTrailingSeparators(QFileInfo(self.symLinkTarget()).absolutePath());
}

void SetProgramFolderOverride(const QString& folder)
{
    QMutexLocker lock(&g_overrideMutex);
    g_programFolderOverride = folder.isEmpty() ? QString() : StripTrailingSeparators(folder);
}

QString DataRoot()
{
    const QString fromEnv = qEnvironmentVariable("OSTRIK_DATA_DIR");
    if (!fromEnv.isEmpty()) return StripTrailingSeparators(fromEnv);
    return ProgramFolder();
}

QString JoinPath(const QString& first, const QString& second)
{
    if (first.isEmpty()) return second;
    if (second.isEmpty()) return first;
    const bool firstEnds = first.endsWith(QLatin1Char('/'));
    const bool secondStarts = second.startsWith(QLatin1Char('/'));
    if (firstEnds && secondStarts) return first + second.mid(1);
    if (firstEnds || secondStarts) return first + second;
    return first + QLatin1Char('/') + second;
}

QString JoinPath(const QStringList& parts)
{
    QString result;
    for (const QString& part : parts) result = JoinPath(result, part);
    return result;
}

bool IsSafePathComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F) return false;
        // Catches the C1 range, 0x80 to 0x9F, which the numeric test lets through.
        if (c.category() == QChar::Other_Control) return false;
    }
    return true;
}

bool FollowsNoLinkBelowDataRoot(const QString& path)
{
    const QString root = QDir::cleanPath(QFileInfo(DataRoot()).absoluteFilePath());
    // cleanPath resolves ".." by text alone, so "/data/../etc" is compared as "/etc" and not taken
    // for a path below "/data".
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added separator keeps "/data2" from counting as below "/data".
    if (!full.startsWith(root + QLatin1Char('/'))) return true;
    QString walked = root;
    for (const QString& part : full.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + part;
        struct stat info {};
        if (::lstat(QFile::encodeName(walked).constData(), &info) != 0) return true;  // not made yet
        if (S_ISLNK(info.st_mode)) return false;
    }
    return true;
}

bool MakeOwnerOnlyFolder(const QString& folder, QString* why)
{
    const auto fail = [why](const QString& text) {
        if (why != nullptr) *why = text;
        return false;
    };
    if (folder.isEmpty()) return fail(QStringLiteral("no folder named"));
    // Below the data root no component is followed through a symbolic link:
    // a planted link must not send what the programs write elsewhere.
    const QString root = QDir::cleanPath(QFileInfo(DataRoot()).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // While the root itself is missing, the steps below make it: for "/srv/data/info" the
    // recursion creates "/srv/data" first, then mkdir adds "info".
    if (path.startsWith(root + QLatin1Char('/')) && QFileInfo(root).isDir())
        return OpenFolderNoFollow(path, true, why).IsOpen();
    const QFileInfo info(folder);
    // isDir looks through links, so outside the data root a link to an existing folder is
    // accepted.
    if (info.isDir()) return true;
    if (info.isSymLink()) return fail(QStringLiteral("a symbolic link to nothing is in its place"));
    if (info.exists()) return fail(QStringLiteral("something that is not a folder is in its place"));
    const QString parent = info.absolutePath();
    // "/" is its own parent; the comparison ends the recursion there.
    if (parent != info.absoluteFilePath() && !QFileInfo(parent).isDir()) {
        if (!MakeOwnerOnlyFolder(parent, why)) return false;
    }
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0) return true;
    // Saved at once, since the isDir check may overwrite errno.
    const int error = errno;
    if (QFileInfo(folder).isDir()) return true;  // created meanwhile by someone else
    return fail(ErrnoText(error));
}

}  // namespace ok
