#include "common/reportdocs/Utf8TextOut.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

namespace ok {

namespace {

// Behind the text: enough for the line end and boundary a mail may add after it.
constexpr qsizetype kRoomBehind = 64;

}  // namespace

Utf8TextOut::Utf8TextOut(qsizetype room) : m_bytes(room, '\0'), m_room(room) {}

char* Utf8TextOut::Extend(qsizetype n)
{
    const qsizetype size = m_bytes.size();
    // Grows by half at a time, in place where the allocator can: a long
    // report is appended in many small pieces and is never copied whole.
    if (size + n > m_bytes.capacity()) m_bytes.reserve(std::max(size + n, m_bytes.capacity() + m_bytes.capacity() / 2));
    m_bytes.resize(size + n);
    return m_bytes.data() + size;
}

void Utf8TextOut::Append(QByteArrayView bytes) { std::copy(bytes.begin(), bytes.end(), Extend(bytes.size())); }

Utf8TextOut& Utf8TextOut::operator<<(QStringView text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        char* out = Extend(text.size());
        for (const QChar c : text) *out++ = static_cast<char>(c.unicode());
    } else {
        // As QString::toUtf8 writes it, a lone surrogate as '?' included. The
        // pieces are whole texts between ASCII markup: no pair is split.
        Append(text.toUtf8());
    }
    return *this;
}

void Utf8TextOut::AppendNumber(qint64 number)
{
    // Written on the stack: a long report has a number in every row.
    char digits[24];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), number);
    Append(QByteArrayView(digits, written.ptr - digits));
}

Utf8TextOut& Utf8TextOut::operator<<(QLatin1String text)
{
    // The markup's own pieces are ASCII: the same bytes in UTF-8.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        Append(QByteArrayView(text.data(), text.size()));
        return *this;
    }
    return *this << QString(text);
}

QByteArray Utf8TextOut::TakeBytes()
{
    m_bytes.squeeze();
    if (m_room > 0) {
        m_bytes.reserve(m_bytes.size() + kRoomBehind);
        // Removing from the front leaves the room free before the text: a
        // prepend fills it in place (at worst the text moves within its block).
        m_bytes.remove(0, std::exchange(m_room, 0));
    }
    return std::move(m_bytes);
}

}  // namespace ok
