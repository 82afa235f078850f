#include "common/reportdocs/Utf8TextOut.h"

#include <algorithm>

namespace ok {

Utf8TextOut& Utf8TextOut::operator<<(QStringView text)
{
    const qsizetype size = m_bytes.size();
    const qsizetype needed = size + text.size();
    // Grows by half at a time: a long report is appended in many small pieces.
    if (needed > m_bytes.capacity()) m_bytes.reserve(std::max(needed, m_bytes.capacity() + m_bytes.capacity() / 2));
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        m_bytes.resize(needed);
        char* out = m_bytes.data() + size;
        for (const QChar c : text) *out++ = static_cast<char>(c.unicode());
    } else {
        // As QString::toUtf8 writes it, a lone surrogate as '?' included. The
        // pieces are whole texts between ASCII markup: no pair is split.
        m_bytes.append(text.toUtf8());
    }
    return *this;
}

Utf8TextOut& Utf8TextOut::operator<<(QLatin1String text)
{
    // The markup's own pieces are ASCII: the same bytes in UTF-8.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        m_bytes.append(text.data(), text.size());
        return *this;
    }
    return *this << QString(text);
}

QByteArray Utf8TextOut::TakeBytes()
{
    m_bytes.squeeze();
    return std::move(m_bytes);
}

}  // namespace ok
