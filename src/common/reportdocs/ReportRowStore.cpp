/*
 * Packs report rows into one byte buffer and reads single cells back from it. AddRow notes where
 * the row begins, then appends each cell's bytes and an entry with its kind and end offset; Cell
 * takes the end of the cell before as the begin of the one it reads. Both rely on the same entry
 * layout, so a change in one has to be matched in the other.
 */
#include "common/reportdocs/ReportRowStore.h"

#include <QStringEncoder>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace ok {

namespace {

// Grows BYTES as the texts do (resize reallocates in place where it can).
template <typename T>
void AppendRaw(QByteArray& bytes, T value)
{
    const qsizetype at = bytes.size();
    bytes.resize(at + qsizetype(sizeof value));
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename T>
T ReadRaw(const char* at)
{
    T value;
    // Texts of any length may come before the value, so it can lie at an unaligned address; memcpy
    // copes with that.
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

ReportRowStore::Kind ReportRowStore::AppendText(const QString& text)
{
    // Directory texts are mostly ASCII: copied unit by unit until one is not.
    const qsizetype at = m_bytes.size();
    m_bytes.resize(at + text.size());
    char* out = m_bytes.data() + at;
    const char16_t* in = QStringView(text).utf16();
    qsizetype i = 0;
    for (; i < text.size() && in[i] < 0x80; ++i) out[i] = static_cast<char>(in[i]);
    if (i == text.size()) return kUtf8;
    // Drops the ASCII bytes copied so far, as the whole text is now stored again from its start.
    m_bytes.truncate(at);
    if (!QStringView(text).isValidUtf16()) {
        // UTF-8 would turn a lone surrogate into something else: kept as it is.
        AppendRaw(m_bytes, static_cast<quint32>(m_aside.size()));
        m_aside.append(text);
        return kUtf16;
    }
    QStringEncoder utf8(QStringEncoder::Utf8);
    // requiredSpace gives an upper bound, so the buffer is cut back afterwards to what the encoder
    // wrote.
    m_bytes.resize(at + utf8.requiredSpace(text.size()));
    char* end = utf8.appendToBuffer(m_bytes.data() + at, text);
    m_bytes.truncate(end - m_bytes.constData());
    return kUtf8;
}

void ReportRowStore::TruncateTo(qsizetype rows, qsizetype bytes, qsizetype cells, qsizetype aside)
{
    m_rowBytes.resize(rows);
    m_rowCells.resize(rows);
    m_bytes.truncate(bytes);
    m_cellEnds.resize(cells);
    m_aside.resize(aside);
}

void ReportRowStore::AddRow(const QList<ReportCell>& cells)
{
    const qsizetype firstCell = m_cellEnds.size();
    // Tested before anything is appended, so this throw has nothing to undo.
    if (cells.size() > qsizetype(std::numeric_limits<quint32>::max()) - firstCell)
        throw std::length_error("a report table holds more cells than it can address");
    const qsizetype rowBegin = m_bytes.size();
    const qsizetype rows = m_rowBytes.size();
    const qsizetype aside = m_aside.size();
    m_rowBytes.append(rowBegin);
    m_rowCells.append(static_cast<quint32>(firstCell));
    for (const ReportCell& cell : cells) {
        Kind kind = kNumber;
        if (const qint64* number = std::get_if<qint64>(&cell))
            AppendRaw(m_bytes, *number);
        else
            kind = AppendText(std::get<QString>(cell));
        const qsizetype end = m_bytes.size() - rowBegin;
        // Offsets have 30 bits, so a row can end at byte 1073741823 at most; a longer one is taken
        // back whole, with its earlier cells.
        if (end > qsizetype(kOffsetMask)) {
            TruncateTo(rows, rowBegin, firstCell, aside);
            throw std::length_error("a report row holds more text than it can address");
        }
        // For a row of "Ann" and the number 7 the ends are 3 and 11, the second with kind 1 in its
        // top two bits.
        m_cellEnds.append((quint32(kind) << kKindShift) | quint32(end));
    }
}

void ReportRowStore::Clear() { *this = ReportRowStore(); }

StoredCell ReportRowStore::Cell(int row, int column) const
{
    const qsizetype first = m_rowCells.at(row);
    // Without this test a column past a short row would read the next row's entries.
    if (column < 0 || column >= CellEnd(row) - first) return QUtf8StringView();
    const quint32 entry = m_cellEnds.at(first + column);
    const quint32 begin = column == 0 ? 0 : (m_cellEnds.at(first + column - 1) & kOffsetMask);
    const char* at = m_bytes.constData() + m_rowBytes.at(row) + begin;
    switch (entry >> kKindShift) {
        case kNumber: return ReadRaw<qint64>(at);
        case kUtf16: return QStringView(m_aside.at(ReadRaw<quint32>(at)));
        default: return QUtf8StringView(at, (entry & kOffsetMask) - begin);
    }
}

}  // namespace ok
