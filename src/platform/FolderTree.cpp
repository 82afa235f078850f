#include "platform/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace ok {

int DeleteFolderTree(const QString& path)
{
    const QFileInfo top(path);
    if (top.isSymLink() || !top.isDir()) return 0;
    const QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            DeleteFolderTree(entry.absoluteFilePath());  // a failure below does not stop the others
            continue;
        }
        const QByteArray native = QFile::encodeName(entry.absoluteFilePath());
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
            ::chmod(native.constData(), st.st_mode | S_IWUSR);
        }
        if (::unlink(native.constData()) != 0) return 0;
    }
    const QByteArray native = QFile::encodeName(path);
    return ::rmdir(native.constData()) == 0 ? 1 : 0;
}

}  // namespace ok
