#pragma once

// Files where another account may own the folder. Writing: nothing is opened
// through a symbolic link, modes and owners are set on the open descriptor,
// never by path afterwards, and a replaced file is whole-old or whole-new.
// Reading: nothing is read through a symbolic link, and nothing planted in
// place of a file (a FIFO, a device) can make a reader wait.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace ok {

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = other.Release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

// The account that gets every file and folder the programs create under the
// data root (nothing elsewhere). Unset (the default), new files stay the creator's. Root's
// console sets it to the scheduler service's account, so what it writes is
// the scheduler's to read at once.
struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const FileOwner&) const = default;
};
void SetNewFileOwner(std::optional<FileOwner> owner);
std::optional<FileOwner> NewFileOwner();
// Gives the open FD to the new-file owner, when one is set. False when that
// fails. Callers use it only for what lies below the data root.
bool GiveToNewFileOwner(int fd);

// Opens FOLDER as a folder. Below the data root, every component is opened
// one at a time without following a symbolic link; with CREATE, missing ones
// are made 0700 (and given to the new-file owner). On failure the descriptor
// is closed and *WHY (when given) says why.
FileDescriptor OpenFolderNoFollow(const QString& folder, bool create, QString* why = nullptr);

// Opens PATH for appending (created with MODE when missing) without following
// a link, in a folder opened the same way; the mode is set on the descriptor.
// Anything but a regular file is refused, and so is a file with more than one
// link (another of its names may lie outside the data root).
FileDescriptor OpenForAppendNoFollow(const QString& path, mode_t mode, QString* why = nullptr);

// Reads the whole file PATH: opened without following a link (below the data
// root, no folder on the way either) and without waiting (O_NONBLOCK), and
// read only when fstat says it is a regular file. A link, a FIFO, a device or
// a socket reads as "it is not a regular file". Empty optional, with *WHY set,
// when it cannot be read; errno is ENOENT then when nothing is at PATH.
// With a LIMIT (not negative), no more than LIMIT + 1 bytes are read: more
// than LIMIT bytes back means the file is longer than the caller takes.
std::optional<QByteArray> ReadRegularFile(const QString& path, QString* why = nullptr, qsizetype limit = -1);

// The same for NAME in the folder open as DIR_FD.
std::optional<QByteArray> ReadRegularFileAt(int dirFd, const QByteArray& name, QString* why = nullptr,
                                            qsizetype limit = -1);

// The whole content of the open file FD, read from its start whatever its
// offset, when fstat says it is a regular file (up to LIMIT + 1 bytes, as above).
std::optional<QByteArray> ReadWholeRegularFile(int fd, QString* why = nullptr, qsizetype limit = -1);

// True when PATH is a regular file itself, not a link to one (and, below the
// data root, no folder on the way is a link): what ReadRegularFile reads.
bool IsRegularFileNoFollow(const QString& path);

// Replaces a file whole: the bytes go to a hidden temporary file made with
// openat in the target's folder (opened without following links), which is
// flushed and synced, given its mode and owner on the descriptor, and renamed
// over the target with renameat. A kill at any moment leaves the old file or
// the new one, never a part. A target that is a symbolic link is refused.
// After a commit, the hidden temporaries that killed writes of the same target
// left behind (each a whole copy of some version) are removed; one a live
// writer holds locked is left alone.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(QString path, mode_t mode = 0600);
    ~AtomicFileWriter();  // an uncommitted temporary file is removed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False, with *WHY set, when the folder or the temporary file cannot be
    // opened or the target is a symbolic link.
    bool Open(QString* why = nullptr);
    // After a failed write the rest is dropped and Commit reports the failure.
    void Write(const char* data, qsizetype size);
    void Write(const QByteArray& bytes) { Write(bytes.constData(), bytes.size()); }
    bool Commit(QString* why = nullptr);
    // Drops what was written; the target stays as it was.
    void Cancel();

    const QString& Path() const { return m_path; }

private:
    bool FlushBuffer();
    bool Fail(QString* why, const QString& text);

    QString m_path;
    mode_t m_mode;
    FileDescriptor m_folder;
    FileDescriptor m_file;
    QByteArray m_name;
    QByteArray m_temporaryName;
    QByteArray m_buffer;
    QString m_writeError;
};

// Writes BYTES to PATH with AtomicFileWriter.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* why = nullptr);

// The names in the folder open as DIR_FD, without "." and "..", sorted.
// *READ (when given) is false, errno set, when the folder could not be listed
// whole (a read error part of the way counts as not listed).
QList<QByteArray> FolderEntries(int dirFd, bool* read = nullptr);

// True while NAME in the folder DIR_FD is still the file open as FD.
bool StillNamed(int dirFd, const QByteArray& name, int fd);

// Writes all SIZE bytes of DATA to FD, carrying on after a short write or an
// interruption. False, errno set, when the system takes no more.
bool WriteAll(int fd, const char* data, qsizetype size);
inline bool WriteAll(int fd, const QByteArray& bytes) { return WriteAll(fd, bytes.constData(), bytes.size()); }

// Why a file written in place is refused when it has more than one link.
QString HardLinkRefusedText();

// The text of errno value CODE.
QString ErrnoText(int code);

// "Cannot write PATH: WHY", the message of a file that could not be written.
QString CannotWriteText(const QString& path, const QString& why);

}  // namespace ok
