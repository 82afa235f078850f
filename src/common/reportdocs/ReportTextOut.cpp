#include "common/reportdocs/ReportTextOut.h"

#include "platform/Utf16LineFile.h"

#include <QStringDecoder>
#include <algorithm>

namespace ok {

namespace {

// Units gathered before a write: large enough that writes cost little, small
// enough to stay in the cache.
constexpr qsizetype kFlushUnits = 64 * 1024;

}  // namespace

ReportTextOut::ReportTextOut(Utf16FileWriter& file) : m_file(&file) { m_text.reserve(kFlushUnits + kFlushUnits / 4); }

QChar* DecodeUtf8(QUtf8StringView text, QChar* out)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.appendToBuffer(out, QByteArrayView(reinterpret_cast<const char*>(text.data()), text.size()));
}

ReportTextOut& ReportTextOut::operator<<(QUtf8StringView text)
{
    const qsizetype at = m_text.size();
    m_text.resize(at + text.size());
    QChar* out = m_text.data() + at;
    // Short ASCII pieces are the usual case: widened here without a branch
    // per byte; anything else goes through the decoder.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char any = 0;
    for (qsizetype i = 0; i < text.size(); ++i) any |= in[i];
    if (any < 0x80) {
        for (qsizetype i = 0; i < text.size(); ++i) out[i] = QChar(char16_t(in[i]));
        return *this;
    }
    m_text.truncate(DecodeUtf8(text, out) - m_text.constData());
    return *this;
}

void ReportTextOut::AppendNumber(qint64 number)
{
    char16_t digits[24];
    char16_t* end = digits + std::size(digits);
    char16_t* p = end;
    // Negative numbers are counted down in the negative range, so the most
    // negative value needs no special case.
    qint64 rest = number;
    do {
        const int digit = static_cast<int>(rest % 10);
        *--p = static_cast<char16_t>(u'0' + (digit < 0 ? -digit : digit));
        rest /= 10;
    } while (rest != 0);
    if (number < 0) *--p = u'-';
    m_text.append(QStringView(p, end));
}

void ReportTextOut::FoldCrLfFrom(qsizetype from)
{
    const qsizetype size = m_text.size();
    qsizetype in = from;
    for (;; ++in) {
        in = m_text.indexOf(u'\r', in);
        if (in < 0 || in + 1 >= size) return;  // the usual case: nothing to move
        if (m_text.at(in + 1) == u'\n') break;
    }
    QChar* data = m_text.data();
    qsizetype out = in;
    for (; in < size; ++in) {
        if (data[in] == u'\r' && in + 1 < size && data[in + 1] == u'\n') continue;
        data[out++] = data[in];
    }
    m_text.truncate(out);
}

void ReportTextOut::WriteOut()
{
    m_file->Write(m_text);
    m_text.resize(0);  // keeps the capacity
}

void ReportTextOut::Flush()
{
    if (m_file && m_text.size() >= kFlushUnits) WriteOut();
}

void ReportTextOut::Finish()
{
    if (m_file) WriteOut();
}

}  // namespace ok
