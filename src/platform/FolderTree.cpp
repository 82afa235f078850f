#include "platform/FolderTree.h"

#include "platform/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

// Empties the folder open as DIR_FD. Every step is relative to a folder
// descriptor opened without following links, so a folder swapped for a link
// while the delete runs never sends it elsewhere. Stops at the first file that
// cannot be deleted; a failure inside a sub-folder does not stop the others.
bool DeleteEntriesBelow(int dirFd)
{
    for (const QByteArray& name : FolderEntries(dirFd)) {
        struct stat info {};
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
            const FileDescriptor sub(
                ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.IsOpen()) DeleteEntriesBelow(sub.Get());
            ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);  // its result is not looked at
            continue;
        }
        // A read-only file needs no change first: deleting it is the folder's matter.
        if (::unlinkat(dirFd, name.constData(), 0) != 0) return false;
    }
    return true;
}

}  // namespace

int DeleteFolderTree(const QString& path)
{
    const QFileInfo top(QDir::cleanPath(path));
    const FileDescriptor parent = OpenFolderNoFollow(top.absolutePath(), false);
    if (!parent.IsOpen()) return 0;
    const QByteArray name = QFile::encodeName(top.fileName());
    const FileDescriptor folder(
        ::openat(parent.Get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) return 0;  // missing, a link or not a folder
    if (!DeleteEntriesBelow(folder.Get())) return 0;
    return ::unlinkat(parent.Get(), name.constData(), AT_REMOVEDIR) == 0 ? 1 : 0;
}

}  // namespace ok
