/*
 * Reads a TrueType file into memory and takes from it what a PDF needs to embed and measure the
 * font. Load keeps the bytes, derives a name and runs Parse, which finds the tables, then fills
 * the descriptor values, the advances and the character maps in that order. Text is measured in
 * two steps: GlyphId turns a code point into a glyph id, and AdvanceWidth turns that id into a
 * width. The size of m_advance is the bound for glyph ids throughout, so it must be set before the
 * maps are read.
 */
#include "common/reportdocs/TrueTypeFont.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace ok {

namespace {

// The read methods check no bounds themselves: call Has for the range first. Only a reference is
// held, so the bytes must outlive the reader.
class BigEndianReader {
public:
    explicit BigEndianReader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool Has(qsizetype offset, qsizetype count) const
    {
        // Subtracting the count, rather than adding it to the offset, cannot overflow. With 10
        // bytes, Has(0, 12) compares 0 with -2 and fails.
        return offset >= 0 && count >= 0 && offset <= m_bytes.size() - count;
    }
    quint32 U8(qsizetype o) const { return static_cast<unsigned char>(m_bytes[o]); }
    quint32 U16(qsizetype o) const { return (U8(o) << 8) | U8(o + 1); }
    qint32 S16(qsizetype o) const { return static_cast<qint16>(U16(o)); }
    quint32 U32(qsizetype o) const { return (U16(o) << 16) | U16(o + 2); }

private:
    const QByteArray& m_bytes;
};

}  // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    std::shared_ptr<TrueTypeFont> font(new TrueTypeFont());
    font->m_file = file.readAll();
    // "My Font_1.ttf" becomes "MyFont1"; a name made only of dropped characters falls back to
    // "Font" below.
    for (QChar c : QFileInfo(path).completeBaseName()) {
        if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'-')) font->m_postScriptName += c;
    }
    if (font->m_postScriptName.isEmpty()) font->m_postScriptName = QStringLiteral("Font");
    if (!font->Parse()) return nullptr;
    return font;
}

QString TrueTypeFont::UnicodeFallbackPath(int index)
{
    switch (index) {
        case 0: return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        case 1: return QStringLiteral("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf");
        default: return {};
    }
}

const TrueTypeFont* TrueTypeFont::UnicodeFallback(int index)
{
    // Separate statics: the large CJK font is read only by a report that needs it.
    static_assert(kUnicodeFallbackCount == 2);
    // A failed load is remembered too: the static then holds null and the file is not tried again.
    if (index == 0) {
        static const std::shared_ptr<const TrueTypeFont> font = Load(UnicodeFallbackPath(0));
        return font.get();
    }
    if (index == 1) {
        static const std::shared_ptr<const TrueTypeFont> font = Load(UnicodeFallbackPath(1));
        return font.get();
    }
    return nullptr;
}

bool TrueTypeFont::Parse()
{
    const BigEndianReader r(m_file);
    if (!r.Has(0, 12)) return false;
    const quint32 version = r.U32(0);
    if (version != 0x00010000 && version != 0x74727565)  // TrueType outlines only
        return false;
    const int tableCount = static_cast<int>(r.U16(4));
    qsizetype head = -1, hhea = -1, hmtx = -1, maxp = -1, cmap = -1, os2 = -1, post = -1;
    qsizetype os2Length = 0;
    for (int i = 0; i < tableCount; ++i) {
        // The table directory follows a 12-byte header, in records of 16 bytes: tag, checksum,
        // offset, length. One table reaching past the end of the file rejects the whole font.
        const qsizetype rec = 12 + 16 * i;
        if (!r.Has(rec, 16)) return false;
        const QByteArray tag = m_file.mid(rec, 4);
        const qsizetype offset = r.U32(rec + 8);
        const qsizetype length = r.U32(rec + 12);
        if (!r.Has(offset, length)) return false;
        if (tag == "head")
            head = offset;
        else if (tag == "hhea")
            hhea = offset;
        else if (tag == "hmtx")
            hmtx = offset;
        else if (tag == "maxp")
            maxp = offset;
        else if (tag == "cmap")
            cmap = offset;
        else if (tag == "post")
            post = offset;
        else if (tag == "OS/2") {
            os2 = offset;
            os2Length = length;
        }
    }
    // "OS/2" and "post" may be absent; their values then keep a fallback.
    if (head < 0 || hhea < 0 || hmtx < 0 || maxp < 0 || cmap < 0 || !r.Has(head, 54) || !r.Has(hhea, 36) ||
        !r.Has(maxp, 6))
        return false;

    m_unitsPerEm = static_cast<int>(r.U16(head + 18));
    // ToMilliEm divides by this value, so it is checked before the first conversion.
    if (m_unitsPerEm <= 0) return false;
    for (int i = 0; i < 4; ++i) m_bbox[i] = ToMilliEm(r.S16(head + 36 + 2 * i));
    m_ascent = ToMilliEm(r.S16(hhea + 4));
    m_descent = ToMilliEm(r.S16(hhea + 6));
    m_capHeight = m_ascent;
    // The capital height exists from version 2 of the table on and ends at byte 90; otherwise the
    // ascent stands in for it.
    if (os2 >= 0 && os2Length >= 90 && r.U16(os2) >= 2) m_capHeight = ToMilliEm(r.S16(os2 + 88));
    // The angle is a signed 16.16 fixed-point number: 0xFFF40000 is -786432, and divided by 65536
    // gives -12 degrees.
    if (post >= 0 && r.Has(post, 8))
        m_italicAngle = static_cast<int>(std::lround(static_cast<qint32>(r.U32(post + 4)) / 65536.0));

    const int glyphCount = static_cast<int>(r.U16(maxp + 4));
    const int metricCount = static_cast<int>(r.U16(hhea + 34));
    if (metricCount == 0 || !r.Has(hmtx, 4 * qsizetype(metricCount))) return false;
    m_advance.assign(static_cast<size_t>(std::max(glyphCount, metricCount)), 0);
    // Glyphs past the last full metric share its advance: with 100 glyphs and 98 metrics, glyphs
    // 98 and 99 both read record 97.
    for (int g = 0; g < static_cast<int>(m_advance.size()); ++g)
        m_advance[static_cast<size_t>(g)] = static_cast<int>(r.U16(hmtx + 4 * std::min(g, metricCount - 1)));

    // Character map: the Windows Unicode subtables, format 4 (BMP) and 12 (all planes).
    m_bmp.assign(0x10000, 0);
    if (!r.Has(cmap, 4)) return false;
    const int subtableCount = static_cast<int>(r.U16(cmap + 2));
    bool haveMap = false;
    for (int i = 0; i < subtableCount; ++i) {
        const qsizetype rec = cmap + 4 + 8 * i;
        if (!r.Has(rec, 8)) break;
        const quint32 platform = r.U16(rec);
        const quint32 encoding = r.U16(rec + 2);
        // Subtable offsets count from the start of the cmap table, not of the file.
        const qsizetype sub = cmap + r.U32(rec + 4);
        if (platform != 3 || !r.Has(sub, 2)) continue;
        const quint32 format = r.U16(sub);
        if (format == 4 && encoding == 1 && r.Has(sub, 14)) {
            // The file stores twice the segment count.
            const int segCount = static_cast<int>(r.U16(sub + 6) / 2);
            const qsizetype ends = sub + 14;
            // The extra 2 skips a padding word between the end codes and the start codes.
            const qsizetype starts = ends + 2 * segCount + 2;
            const qsizetype deltas = starts + 2 * segCount;
            const qsizetype rangeOffsets = deltas + 2 * segCount;
            if (!r.Has(rangeOffsets, 2 * qsizetype(segCount))) continue;
            for (int s = 0; s < segCount; ++s) {
                const quint32 end = r.U16(ends + 2 * s);
                const quint32 start = r.U16(starts + 2 * s);
                const quint32 delta = r.U16(deltas + 2 * s);
                const quint32 rangeOffset = r.U16(rangeOffsets + 2 * s);
                // The counter is 32 bits wide, so a segment ending at 0xFFFF finishes instead of
                // wrapping round to 0.
                for (quint32 c = start; c <= end && c <= 0xFFFF; ++c) {
                    quint32 glyph = 0;
                    if (rangeOffset == 0) {
                        // The delta is added modulo 65536: for c = 0x41 and delta 0xFFE3 the sum
                        // 0x10024 becomes glyph 0x24.
                        glyph = (c + delta) & 0xFFFF;
                    } else {
                        // The range offset counts in bytes from its own slot in the rangeOffsets
                        // array, hence the 2 * s. A stored 0 means no glyph and gets no delta.
                        const qsizetype at = rangeOffsets + 2 * s + rangeOffset + 2 * (c - start);
                        if (r.Has(at, 2)) {
                            glyph = r.U16(at);
                            if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
                        }
                    }
                    if (glyph < m_advance.size()) m_bmp[c] = static_cast<quint16>(glyph);
                }
            }
            haveMap = true;
        } else if (format == 12 && encoding == 10 && r.Has(sub, 16)) {
            const quint32 groups = r.U32(sub + 12);
            if (!r.Has(sub + 16, 12 * qsizetype(groups))) continue;
            for (quint32 g = 0; g < groups; ++g) {
                const qsizetype at = sub + 16 + 12 * qsizetype(g);
                const Group group{r.U32(at), r.U32(at + 4), r.U32(at + 8)};
                // Groups wholly inside the BMP are left out, since GlyphId looks those code points
                // up in m_bmp alone.
                if (group.last > 0xFFFF && group.first <= group.last) m_groups.push_back(group);
            }
            haveMap = true;
        }
    }
    // GlyphId's binary search needs the groups ordered by first code point.
    std::sort(m_groups.begin(), m_groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
    return haveMap;
}

int TrueTypeFont::ToMilliEm(int fontUnits) const
{
    // With 2048 units per em, 1229 units give 600.1, rounded to 600.
    return static_cast<int>(std::lround(fontUnits * 1000.0 / m_unitsPerEm));
}

unsigned TrueTypeFont::GlyphId(char32_t codePoint) const
{
    if (codePoint <= 0xFFFF) return m_bmp[codePoint];
    // Finds the first group starting after the code point; the one before it is the only
    // candidate. If that group runs from 0x1F600 with glyph 500, 0x1F602 gives 502.
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), codePoint,
                               [](char32_t c, const Group& g) { return c < g.first; });
    if (it == m_groups.begin()) return 0;
    --it;
    if (codePoint > it->last) return 0;
    const unsigned glyph = it->glyph + static_cast<unsigned>(codePoint - it->first);
    // An id without an advance counts as missing.
    return glyph < m_advance.size() ? glyph : 0;
}

int TrueTypeFont::AdvanceWidth(unsigned glyph) const
{
    if (glyph >= m_advance.size()) return 0;
    return ToMilliEm(m_advance[glyph]);
}

}  // namespace ok
