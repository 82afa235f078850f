#include "Tollwick/MailLedger.h"

#include "platform/Folders.h"
#include "platform/SafeFiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ok::tollwick {
namespace {

const QString kLedgerFolder = QStringLiteral("Temp Data/OKZTR Backup/MailLedger");

// The whole file from its start.
bool ReadAll(int fd, QByteArray* bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    bytes->resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    while (done < bytes->size()) {
        const ssize_t n =
            ::pread(fd, bytes->data() + done, static_cast<size_t>(bytes->size() - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += n;
    }
    bytes->truncate(done);
    return true;
}

}  // namespace

QString MailLedger::PathOf(const QString& dataRoot, const QString& domainFolder)
{
    return JoinPath({dataRoot, kLedgerFolder, domainFolder});
}

MailLedger::MailLedger(const QString& dataRoot, const QString& domainFolder, const QDate& day)
{
    if (!IsSafePathComponent(domainFolder)) {
        m_error = QStringLiteral("the domain folder name cannot name a ledger file");
        return;
    }
    const QString folderPath = JoinPath(dataRoot, kLedgerFolder);
    QString why;
    // (Made first: a data root other than the programs' own, as in tests, is
    // opened as it is and its folders are not made on the way.)
    MakeOwnerOnlyFolder(folderPath);
    const FileDescriptor folder = OpenFolderNoFollow(folderPath, /*create=*/true, &why);
    if (!folder.IsOpen()) {
        m_error = QStringLiteral("the folder %1 cannot be opened: %2").arg(folderPath, why);
        return;
    }
    // Read and appended to; never through a link, never anything but a plain file.
    m_file.Reset(::openat(folder.Get(), QFile::encodeName(domainFolder).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!m_file.IsOpen()) {
        Fail(QStringLiteral("cannot be opened"));
        return;
    }
    struct stat info {};
    if (::fstat(m_file.Get(), &info) != 0) {
        Fail(QStringLiteral("cannot be examined"));
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(QStringLiteral("is not a regular file"), /*error=*/0);
        return;
    }
    // Another name of the file may lie outside the data root: it is not
    // truncated, appended to or made owner-only through this one.
    if (info.st_nlink > 1) {
        Fail(QStringLiteral("cannot be opened: ") + HardLinkRefusedText(), /*error=*/0);
        return;
    }
    ::fcntl(m_file.Get(), F_SETFL, O_APPEND);  // O_NONBLOCK was only for the open (a planted FIFO)
    if ((info.st_mode & 07777) != 0600 && ::fchmod(m_file.Get(), 0600) != 0) {
        Fail(QStringLiteral("cannot be made owner-only"));
        return;
    }

    QByteArray bytes;
    if (!ReadAll(m_file.Get(), &bytes)) {
        Fail(QStringLiteral("cannot be read"));
        return;
    }
    const QByteArray dayLine = day.toString(Qt::ISODate).toLatin1();
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();  // the text after the last LF: empty, or an entry cut short
    if (!lines.isEmpty() && lines.first() == dayLine) {
        for (qsizetype i = 1; i < lines.size(); ++i) m_entries.insert(DigestOf(lines[i]));
        // An entry cut short (a write that a full disk ended early) is taken
        // away, never ended into a line: what is left of it could read as
        // another mail's entry and hold back a mail that never went out. The
        // next entry then starts a line of its own.
        const qsizetype whole = bytes.lastIndexOf('\n') + 1;
        if (whole < bytes.size() && ::ftruncate(m_file.Get(), static_cast<off_t>(whole)) != 0)
            Fail(QStringLiteral("cannot be written"));
        return;
    }
    // Another day's ledger, or none yet: today's starts empty.
    if (::ftruncate(m_file.Get(), 0) != 0 || !WriteAll(m_file.Get(), dayLine + '\n')) {
        Fail(QStringLiteral("cannot be written"));
        return;
    }
}

void MailLedger::Fail(const QString& what, int error)
{
    m_error = QStringLiteral("the mail ledger ") + what;
    if (error != 0) m_error += QStringLiteral(": ") + ErrnoText(error);
    m_file.Reset();
}

const MailLedger::KeyEntries& MailLedger::EntriesOf(const LedgerKey& key) const
{
    if (m_lastKey && m_lastKey->key.number == key.number && m_lastKey->key.kind == key.kind &&
        m_lastKey->key.userDn == key.userDn)
        return *m_lastKey;
    QByteArray fields = '\t' + QUrl::toPercentEncoding(key.kind);
    if (!key.userDn.isEmpty() || key.number != 0)
        fields += '\t' + QUrl::toPercentEncoding(key.userDn) + '\t' + QByteArray::number(key.number);
    const auto entry = [&fields](const char* what) {
        QByteArray line = what + fields;
        const Digest digest = DigestOf(line);
        return Entry{std::move(line), digest};
    };
    m_lastKey = KeyEntries{key, entry("sent"), entry("failed-copy")};
    return *m_lastKey;
}

MailLedger::Digest MailLedger::DigestOf(const QByteArray& entry)
{
    const QByteArray hash = QCryptographicHash::hash(entry, QCryptographicHash::Sha256);
    Digest digest;
    std::memcpy(&digest.first, hash.constData(), sizeof digest.first);
    std::memcpy(&digest.second, hash.constData() + sizeof digest.first, sizeof digest.second);
    return digest;
}

bool MailLedger::Append(const Entry& entry)
{
    if (!m_file.IsOpen()) return false;
    struct stat before {};
    if (::fstat(m_file.Get(), &before) != 0) {
        m_error = QStringLiteral("the mail ledger cannot be written: %1").arg(ErrnoText(errno));
        return false;
    }
    // One write for the whole line: a kill leaves it whole or not written.
    if (WriteAll(m_file.Get(), entry.line + '\n')) {
        m_entries.insert(entry.digest);
        return true;
    }
    const int error = errno;
    // A write that a full disk ended part-way is taken back, so the next
    // entry starts a line of its own and is read again after a restart. When
    // it cannot be taken back, nothing more goes into the ledger in this run.
    if (::ftruncate(m_file.Get(), before.st_size) == 0) {
        m_error = QStringLiteral("the mail ledger cannot be written: %1").arg(ErrnoText(error));
        return false;
    }
    Fail(QStringLiteral("cannot be written: %1; what was written of the entry cannot be taken back, so the "
                        "ledger is not used for the rest of the run")
             .arg(ErrnoText(error)),
         /*error=*/0);
    return false;
}

}  // namespace ok::tollwick
