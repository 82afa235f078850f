/*
 * Reads and writes text files as UTF-16 in little-endian byte order on any machine. Writing takes
 * Open, then any number of Write calls, then Commit, which reports a failed write. Reading loads
 * and decodes the whole file, and Utf16LineReader walks that text in memory. A byte order mark is
 * neither added nor removed, and only a line feed ends a line, so a carriage return stays part of
 * it.
 */
#include "platform/Utf16LineFile.h"

#include "platform/Folders.h"

#include <cstring>

namespace ok {

namespace {

// UTF-16 units as little-endian bytes into OUT (2 * text.size() bytes).
void EncodeInto(QStringView text, char* out)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // In memory the units already have the byte order of the file.
    std::memcpy(out, text.utf16(), size_t(text.size()) * 2);
#else
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *out++ = static_cast<char>(u & 0xFF);
        *out++ = static_cast<char>((u >> 8) & 0xFF);
    }
#endif
}

}  // namespace

QByteArray Utf16LineFile::Encode(const QString& text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    EncodeInto(text, bytes.data());
    return bytes;
}

QString Utf16LineFile::Decode(const QByteArray& bytes)
{
    QString text;
    const qsizetype units = bytes.size() / 2;  // an odd last byte is not a character
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        // Through unsigned char, since a signed byte such as 0xE9 would be widened with ones and
        // spoil the high half.
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

std::optional<QString> Utf16LineFile::ReadText(const QString& path, QString* why)
{
    const std::optional<QByteArray> bytes = ReadRegularFile(path, why);
    // No value means a failed read; an empty file gives an empty text.
    if (!bytes) return std::nullopt;
    return Decode(*bytes);
}

bool Utf16LineFile::WriteText(const QString& path, const QString& text, QString* error)
{
    Utf16FileWriter file(path);
    if (!file.Open(error)) return false;
    file.Write(text);
    return file.Commit(error);
}

Utf16FileWriter::Utf16FileWriter(const QString& path) : m_file(path) {}

// Returns false so that callers can write "done || Fail(...)".
bool Utf16FileWriter::Fail(const QString& why, QString* error)
{
    if (error != nullptr) *error = CannotWriteText(m_file.Path(), why);
    return false;
}

bool Utf16FileWriter::Open(QString* error)
{
    QString why;
    return m_file.Open(&why) || Fail(why, error);
}

void Utf16FileWriter::Write(QStringView text)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    m_file.Write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
#else
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    EncodeInto(text, bytes.data());
    m_file.Write(bytes);
#endif
}

bool Utf16FileWriter::Commit(QString* error)
{
    // A short write (a full disk, a file size limit) is never committed as the
    // whole file: the writer keeps the first failure and reports it here.
    QString why;
    return m_file.Commit(&why) || Fail(why, error);
}

QString Utf16LineFile::JoinLines(const QStringList& lines, bool finalLineFeed)
{
    QString text = lines.join(QChar(u'\n'));
    // An empty list with a final line feed gives one empty line.
    if (finalLineFeed) text.append(QChar(u'\n'));
    return text;
}

Utf16LineReader::Utf16LineReader(const QString& text) : m_text(text) {}

bool Utf16LineReader::Open(const QString& path)
{
    // Reset first, so a reader can be used for another file; after a failed Open it is at its end.
    m_pos = 0;
    m_lineNumber = 0;
    auto text = Utf16LineFile::ReadText(path);
    if (!text) {
        m_text.clear();
        return false;
    }
    m_text = std::move(*text);
    return true;
}

QString Utf16LineReader::ReadLine()
{
    // Counts every call, also one past the end. An empty line and the end both give an empty text,
    // so ask AtEnd first.
    ++m_lineNumber;
    if (m_pos >= m_text.size()) return QString();
    const qsizetype end = m_text.indexOf(QChar(u'\n'), m_pos);
    QString line;
    if (end < 0) {
        line = m_text.mid(m_pos);
        m_pos = m_text.size();
    } else {
        line = m_text.mid(m_pos, end - m_pos);
        m_pos = end + 1;
    }
    return line;
}

// True right after a final line feed: "a\n" is one line, not two.
bool Utf16LineReader::AtEnd() const { return m_pos >= m_text.size(); }

}  // namespace ok
