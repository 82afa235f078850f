#include "platform/SafeFiles.h"

#include "platform/Folders.h"
#include "platform/PathObstacle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok {
namespace {

constexpr qsizetype kWriteBufferBytes = 64 * 1024;

QMutex g_ownerMutex;
std::optional<FileOwner> g_newFileOwner;

void SetWhy(QString* why, const QString& text)
{
    if (why != nullptr) *why = text;
}

QString LinkRefusedText() { return QStringLiteral("it is, or lies in, a symbolic link"); }

QString NotRegularText() { return QStringLiteral("it is not a regular file"); }

// The folder part and the last component of PATH.
void SplitPath(const QString& path, QString* folder, QByteArray* name)
{
    const QFileInfo info(path);
    *folder = info.absolutePath();
    *name = QFile::encodeName(info.fileName());
}

// Only what lies below the data root goes to the new-file owner: never a
// file root writes elsewhere (a unit file above all).
bool BelowDataRoot(const QString& path)
{
    const QString root = QDir::cleanPath(QFileInfo(DataRoot()).absoluteFilePath());
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root + QLatin1Char('/'));
}

bool GiveBelowDataRoot(const QString& path, int fd) { return !BelowDataRoot(path) || GiveToNewFileOwner(fd); }

// The folder of PATH opened by OpenFolderNoFollow; *NAME gets the file's name in it.
FileDescriptor OpenFolderOf(const QString& path, QByteArray* name, QString* why)
{
    if (path.isEmpty()) {
        SetWhy(why, ErrnoText(ENOENT));
        errno = ENOENT;
        return {};
    }
    QString folderPath;
    SplitPath(path, &folderPath, name);
    return OpenFolderNoFollow(folderPath, false, why);
}

// The hidden name of a temporary file of the target NAME: "." NAME "." and
// the random part, 1 to 10 characters of [0-9a-z].
QByteArray TemporaryNameOf(const QByteArray& name)
{
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
}

bool IsTemporaryNameOf(const QByteArray& entry, const QByteArray& name)
{
    const qsizetype prefix = name.size() + 2;
    if (entry.size() <= prefix || entry.size() > prefix + 10 || !entry.startsWith('.') ||
        entry.mid(1, name.size()) != name || entry.at(prefix - 1) != '.') {
        return false;
    }
    return std::all_of(entry.begin() + prefix, entry.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes the temporaries of NAME in the folder DIR_FD that killed writes
// left behind, never OWN. A live writer holds its temporary locked from its
// creation on, so one that can be locked here belongs to nobody any more.
// Links and anything but regular files are left alone.
void RemoveLeftOverTemporaries(int dirFd, const QByteArray& name, const QByteArray& own)
{
    for (const QByteArray& entry : FolderEntries(dirFd)) {
        if (entry == own || !IsTemporaryNameOf(entry, name)) continue;
        const FileDescriptor file(
            ::openat(dirFd, entry.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (StillNamed(dirFd, entry, file.Get())) ::unlinkat(dirFd, entry.constData(), 0);
    }
}

}  // namespace

bool StillNamed(int dirFd, const QByteArray& name, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void FileDescriptor::Reset(int fd)
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

QString HardLinkRefusedText() { return QStringLiteral("it has more than one link"); }

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

void SetNewFileOwner(std::optional<FileOwner> owner)
{
    QMutexLocker lock(&g_ownerMutex);
    g_newFileOwner = owner;
}

std::optional<FileOwner> NewFileOwner()
{
    QMutexLocker lock(&g_ownerMutex);
    return g_newFileOwner;
}

bool GiveToNewFileOwner(int fd)
{
    const std::optional<FileOwner> owner = NewFileOwner();
    if (!owner) return true;
    return ::fchown(fd, owner->uid, owner->gid) == 0;
}

FileDescriptor OpenFolderNoFollow(const QString& folder, bool create, QString* why)
{
    const QString root = QDir::cleanPath(QFileInfo(DataRoot()).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!path.startsWith(root + QLatin1Char('/'))) {
        // The data root itself, or a folder outside it: the administrator's choice.
        FileDescriptor dir(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.IsOpen()) SetWhy(why, ErrnoText(errno));
        return dir;
    }
    FileDescriptor dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsOpen()) {
        SetWhy(why, ErrnoText(errno));
        return dir;
    }
    for (const QString& part : path.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(part);
        bool made = false;
        if (create) {
            if (::mkdirat(dir.Get(), name.constData(), 0700) == 0) {
                made = true;
            } else if (errno != EEXIST) {
                SetWhy(why, ErrnoText(errno));
                return {};
            }
        }
        FileDescriptor next(::openat(dir.Get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            const int code = errno;
            if (code != ELOOP && code != ENOTDIR) {
                SetWhy(why, ErrnoText(code));
                return {};
            }
            // A symbolic link, or no folder at all: said as what stands there
            // (a FIFO is no link), where that can still be seen.
            const PathState state = ExaminePath(root, path, PlainEntry::Folder);
            SetWhy(why, state.kind == PathState::Obstacle ? DescribeObstacle(state) : LinkRefusedText());
            return {};
        }
        if (made && (::fchmod(next.Get(), 0700) != 0 || !GiveToNewFileOwner(next.Get()))) {
            SetWhy(why, ErrnoText(errno));
            return {};
        }
        dir = std::move(next);
    }
    return dir;
}

FileDescriptor OpenForAppendNoFollow(const QString& path, mode_t mode, QString* why)
{
    QByteArray name;
    const FileDescriptor folder = OpenFolderOf(path, &name, why);
    if (!folder.IsOpen()) return {};
    FileDescriptor file(::openat(folder.Get(), name.constData(),
                                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, mode));
    if (!file.IsOpen()) {
        SetWhy(why, errno == ELOOP ? LinkRefusedText() : ErrnoText(errno));
        return {};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        SetWhy(why, NotRegularText());
        return {};
    }
    if (info.st_nlink > 1) {
        SetWhy(why, HardLinkRefusedText());
        return {};
    }
    // Clears O_NONBLOCK again: it was there only so a planted FIFO cannot block the open.
    ::fcntl(file.Get(), F_SETFL, O_APPEND);
    if (::fchmod(file.Get(), mode) != 0 || !GiveBelowDataRoot(path, file.Get())) {
        SetWhy(why, ErrnoText(errno));
        return {};
    }
    return file;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, QString* why, qsizetype limit)
{
    QByteArray name;
    const FileDescriptor folder = OpenFolderOf(path, &name, why);
    if (!folder.IsOpen()) return std::nullopt;
    return ReadRegularFileAt(folder.Get(), name, why, limit);
}

std::optional<QByteArray> ReadRegularFileAt(int dirFd, const QByteArray& name, QString* why, qsizetype limit)
{
    // O_NONBLOCK: a FIFO planted at the path must not hold the open until a writer comes.
    const FileDescriptor file(
        ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        const int code = errno;
        SetWhy(why, code == ELOOP ? NotRegularText() : ErrnoText(code));
        errno = code;
        return std::nullopt;
    }
    return ReadWholeRegularFile(file.Get(), why, limit);
}

std::optional<QByteArray> ReadWholeRegularFile(int fd, QString* why, qsizetype limit)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetWhy(why, NotRegularText());
        errno = EINVAL;
        return std::nullopt;
    }
    // One byte past the limit tells a file that is too long from one that just fits.
    const qsizetype most = limit < 0 ? std::numeric_limits<qsizetype>::max() : limit + 1;
    QByteArray bytes;
    qsizetype size = 0;
    bytes.resize(std::min(most, std::max<qsizetype>(qsizetype(info.st_size) + 1, 4096)));
    for (;;) {
        if (size == most) break;
        if (size == bytes.size()) bytes.resize(bytes.size() > most / 2 ? most : bytes.size() * 2);
        // From the start, whatever the descriptor's offset: it may have been handed over just after its write.
        const ssize_t n = ::pread(fd, bytes.data() + size, size_t(bytes.size() - size), off_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int code = errno;
            SetWhy(why, ErrnoText(code));
            errno = code;
            return std::nullopt;
        }
        if (n == 0) break;
        size += n;
    }
    bytes.truncate(size);
    return bytes;
}

bool IsRegularFileNoFollow(const QString& path)
{
    QByteArray name;
    const FileDescriptor folder = OpenFolderOf(path, &name, nullptr);
    struct stat info {};
    return folder.IsOpen() && ::fstatat(folder.Get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

AtomicFileWriter::AtomicFileWriter(QString path, mode_t mode) : m_path(std::move(path)), m_mode(mode) {}

AtomicFileWriter::~AtomicFileWriter() { Cancel(); }

bool AtomicFileWriter::Fail(QString* why, const QString& text)
{
    SetWhy(why, text);
    Cancel();
    return false;
}

bool AtomicFileWriter::Open(QString* why)
{
    Cancel();
    m_writeError.clear();
    QString folderPath;
    SplitPath(m_path, &folderPath, &m_name);
    m_folder = OpenFolderNoFollow(folderPath, false, why);
    if (!m_folder.IsOpen()) return false;
    struct stat existing {};
    if (::fstatat(m_folder.Get(), m_name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(existing.st_mode)) {
        return Fail(why, LinkRefusedText());
    }
    // A hidden name, so a folder listing never takes a left-over temporary
    // file (after a kill) for one of its entries.
    for (int attempt = 0; attempt < 16; ++attempt) {
        m_temporaryName = TemporaryNameOf(m_name);
        m_file.Reset(::openat(m_folder.Get(), m_temporaryName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!m_file.IsOpen()) {
            if (errno != EEXIST) break;
            continue;
        }
        // Locked at once, so another writer's clean-up leaves it alone. One
        // that locked it in the instant before removes it: then another name.
        // (A file system without locks keeps the file unlocked.)
        const int refused = ::flock(m_file.Get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (refused != EWOULDBLOCK && StillNamed(m_folder.Get(), m_temporaryName, m_file.Get())) break;
        m_file.Reset();
        errno = EEXIST;
    }
    if (!m_file.IsOpen()) {
        const int code = errno;
        m_temporaryName.clear();
        return Fail(why, ErrnoText(code));
    }
    m_buffer.reserve(kWriteBufferBytes);
    return true;
}

bool AtomicFileWriter::FlushBuffer()
{
    if (m_buffer.isEmpty()) return true;
    const bool written = WriteAll(m_file.Get(), m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    if (!written) m_writeError = ErrnoText(errno);
    return written;
}

void AtomicFileWriter::Write(const char* data, qsizetype size)
{
    if (!m_file.IsOpen() || !m_writeError.isEmpty() || size <= 0) return;
    if (m_buffer.size() + size > kWriteBufferBytes && !FlushBuffer()) return;
    if (size >= kWriteBufferBytes) {
        if (!WriteAll(m_file.Get(), data, size)) m_writeError = ErrnoText(errno);
        return;
    }
    m_buffer.append(data, size);
}

bool AtomicFileWriter::Commit(QString* why)
{
    if (!m_file.IsOpen()) return Fail(why, m_writeError.isEmpty() ? QStringLiteral("not open") : m_writeError);
    if (!m_writeError.isEmpty() || !FlushBuffer()) return Fail(why, m_writeError);
    // The whole file is on the disk before it takes the target's name.
    if (::fchmod(m_file.Get(), m_mode) != 0 || !GiveBelowDataRoot(m_path, m_file.Get()) || ::fsync(m_file.Get()) != 0) {
        return Fail(why, ErrnoText(errno));
    }
    // Renamed while still open (and locked): no clean-up of another writer
    // takes it for a left-over in the meantime.
    if (::renameat(m_folder.Get(), m_temporaryName.constData(), m_folder.Get(), m_name.constData()) != 0) {
        return Fail(why, ErrnoText(errno));
    }
    // Synced before the rename: closing it can lose nothing written.
    m_file.Reset();
    RemoveLeftOverTemporaries(m_folder.Get(), m_name, m_temporaryName);
    m_temporaryName.clear();
    m_folder.Reset();
    return true;
}

void AtomicFileWriter::Cancel()
{
    m_file.Reset();
    if (m_folder.IsOpen() && !m_temporaryName.isEmpty()) ::unlinkat(m_folder.Get(), m_temporaryName.constData(), 0);
    m_temporaryName.clear();
    m_buffer.clear();
    m_folder.Reset();
}

QList<QByteArray> FolderEntries(int dirFd, bool* read)
{
    QList<QByteArray> names;
    if (read != nullptr) *read = false;
    // fdopendir takes over its descriptor: a copy, so DIR_FD stays open.
    const int copy = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int code = errno;
        ::close(copy);
        errno = code;
        return names;
    }
    ::rewinddir(dir);
    // readdir says the end and a failed read alike with null: only errno tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << name;
        errno = 0;
    }
    const int code = errno;
    ::closedir(dir);
    if (code != 0) {
        errno = code;
        return {};
    }
    if (read != nullptr) *read = true;
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* why)
{
    AtomicFileWriter file(path, mode);
    if (!file.Open(why)) return false;
    file.Write(bytes);
    return file.Commit(why);
}

QString CannotWriteText(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, why);
}

}  // namespace ok
