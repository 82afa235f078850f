/*
 * Compares the device and inode of an open descriptor with a pair given as text.
 */
#include "platform/JournalStream.h"

#include <QList>

#include <sys/stat.h>

namespace ok {

bool IsJournalStream(int fd, const QByteArray& journalStream)
{
    const QList<QByteArray> parts = journalStream.split(':');
    // Empty text splits into one part and is refused here, as is "8:12:3".
    if (parts.size() != 2) return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = parts[0].toULongLong(&deviceOk);
    const qulonglong inode = parts[1].toULongLong(&inodeOk);
    struct stat info {};
    if (!deviceOk || !inodeOk || ::fstat(fd, &info) != 0) return false;
    return device == info.st_dev && inode == info.st_ino;
}

}  // namespace ok
