#include "platform/Utf16LineFile.h"

#include "platform/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ok {

QByteArray Utf16LineFile::Encode(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>((u >> 8) & 0xFF));
    }
    return bytes;
}

QString Utf16LineFile::Decode(const QByteArray& bytes) {
    QString text;
    const qsizetype units = bytes.size() / 2;  // an odd last byte is not a character
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

std::optional<QString> Utf16LineFile::ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return Decode(file.readAll());
}

bool Utf16LineFile::WriteText(const QString& path, const QString& text, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error != nullptr) *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return false;
    };
    if (QFileInfo(path).isSymLink() || !FollowsNoLinkBelowDataRoot(path))
        return fail(QStringLiteral("it is, or lies in, a symbolic link"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = Encode(text);
    // A short write (a full disk, a file size limit) must never be committed
    // as the whole file: the commit alone does not notice it, the flush does.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QString Utf16LineFile::JoinLines(const QStringList& lines, bool finalLineFeed) {
    QString text = lines.join(QChar(u'\n'));
    if (finalLineFeed) text.append(QChar(u'\n'));
    return text;
}

Utf16LineReader::Utf16LineReader(const QString& text) : m_text(text) {}

bool Utf16LineReader::Open(const QString& path) {
    m_pos = 0;
    auto text = Utf16LineFile::ReadText(path);
    if (!text) {
        m_text.clear();
        return false;
    }
    m_text = std::move(*text);
    return true;
}

QString Utf16LineReader::ReadLine() {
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

bool Utf16LineReader::AtEnd() const { return m_pos >= m_text.size(); }

}  // namespace ok
