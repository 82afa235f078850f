/*
 * File helpers that tests build their fixtures from: temporary folders, whole-file reads and
 * writes, UTF-16LE encoding, and special files standing where ordinary ones belong. Failures come
 * back as return values and raise no test failure here.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ok::test {

TempDir::TempDir() : dir_(QDir::tempPath() + QStringLiteral("/oktest-XXXXXX")) {}

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The flush hands QFile's buffered bytes to the system, so a write error that shows only then
    // also gives false.
    return file.write(bytes) == bytes.size() && file.flush();
}

QByteArray Utf16LeBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Works per UTF-16 code unit, low byte first: U+20AC becomes AC 20, and a surrogate pair gives
    // four bytes.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

bool MakeFifo(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

bool MakeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // A length equal to sun_path is refused too, which keeps one byte of the zeroed address as
    // terminator.
    if (fd < 0 || native.size() >= qsizetype(sizeof(address.sun_path))) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Binding creates the socket file, and closing the descriptor does not remove it.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

}  // namespace ok::test
