/*
 * Picks a fallback font glyph for a character, gives characters two-byte codes as page text is
 * drawn, and finally writes the six PDF objects that embed the font. ChooseUnicodeGlyph finds font
 * and glyph, Code turns the pair into hex digits for the page, and Write uses the collected
 * entries for the subset, the widths and both code maps. All of these are indexed by code, so
 * m_entries keeps its order once codes are handed out. Write comes after the last Code call, as a
 * code given out later would be in none of the objects.
 */
#include "common/reportdocs/PdfUnicodeFont.h"

#include "common/reportdocs/FontSubset.h"
#include "common/reportdocs/TrueTypeFont.h"

#include <QChar>
#include <set>
#include <zlib.h>

namespace ok {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

QByteArray Num(long long value) { return QByteArray::number(value); }

// Keeps the low 16 bits and pads to four upper-case digits: 10 gives "000A".
QByteArray Hex4(unsigned value) { return QByteArray::number(value & 0xFFFF, 16).rightJustified(4, '0').toUpper(); }

// The character as UTF-16BE hex digits; a lone surrogate or a value beyond
// Unicode stands as U+FFFD, which no tool chokes on.
QByteArray Utf16BeHex(char32_t c)
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacementCharacter;
    // A character above U+FFFF takes two UTF-16 units: U+1F600 becomes D83D followed by DE00.
    if (c > 0xFFFF) return Hex4(QChar::highSurrogate(c)) + Hex4(QChar::lowSurrogate(c));
    return Hex4(c);
}

QByteArray Deflate(const QByteArray& bytes)
{
    // compressBound is the worst case, so compress2 cannot run out of room; it then sets size to
    // the bytes really used, and the array is cut to that.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// /Length counts the packed bytes, so packing comes before the dictionary is written. extraEntries
// must bring its own leading space.
QByteArray StreamObject(unsigned object, const QByteArray& extraEntries, const QByteArray& bytes)
{
    const QByteArray packed = Deflate(bytes);
    return Num(object) + " 0 obj\r\n<< /Length " + Num(packed.size()) + extraEntries +
           " /Filter /FlateDecode >>stream\r\n" + packed + "\r\nendstream\r\nendobj\r\n";
}

}  // namespace

UnicodeGlyph ChooseUnicodeGlyph(char32_t character)
{
    for (int i = 0; i < TrueTypeFont::kUnicodeFallbackCount; ++i) {
        const TrueTypeFont* font = TrueTypeFont::UnicodeFallback(i);
        if (font == nullptr) continue;
        const unsigned glyph = font->GlyphId(character);
        if (glyph != 0) return {i, glyph};
    }
    // Runs only after every font has been asked for the character itself. The replacement glyph is
    // taken from the first installed font alone; if that font lacks U+FFFD the result is glyph 0,
    // even if a later font has it.
    for (int i = 0; i < TrueTypeFont::kUnicodeFallbackCount; ++i) {
        if (const TrueTypeFont* font = TrueTypeFont::UnicodeFallback(i))
            return {i, font->GlyphId(kReplacementCharacter)};
    }
    return {};
}

// The second loop of ChooseUnicodeGlyph returns an index whenever some font is present, so -1 can
// only mean that none is.
bool HaveUnicodeFont() { return ChooseUnicodeGlyph(kReplacementCharacter).font >= 0; }

int UnicodeGlyphWidth(const UnicodeGlyph& choice)
{
    const TrueTypeFont* font = TrueTypeFont::UnicodeFallback(choice.font);
    return font != nullptr ? font->AdvanceWidth(choice.glyph) : 0;
}

// The font is held by reference and must outlive this object. The caller sets aside kObjectCount
// numbers from firstObject on.
PdfUnicodeFont::PdfUnicodeFont(const TrueTypeFont& font, unsigned firstObject)
    : m_font(font), m_firstObject(firstObject)
{}

// The glyph counts only the first time a character is seen; later calls return the code already
// given, whatever glyph they pass.
QByteArray PdfUnicodeFont::Code(char32_t character, unsigned glyph)
{
    auto it = m_codes.find(character);
    if (it == m_codes.end()) {
        if (m_entries.size() >= 0xFFFF) return "0000";  // two-byte codes are all given out: the missing glyph
        m_entries.push_back({glyph, character});
        // The size after the push is the new code, so the first character gets 1 and the tenth
        // "000a", and code 0 stays free for the missing glyph.
        it = m_codes.emplace(character, static_cast<unsigned>(m_entries.size())).first;
    }
    return QByteArray::number(it->second, 16).rightJustified(4, '0');  // lower-case, as page texts have it
}

// Subset fonts carry a six-letter tag of their own before the font name; it
// is taken from the glyphs kept, so the same report gives the same bytes.
QByteArray PdfUnicodeFont::SubsetTag(const std::vector<unsigned>& glyphs) const
{
    quint32 hash = 2166136261u;
    for (unsigned glyph : glyphs) {
        hash ^= glyph;
        hash *= 16777619u;
    }
    QByteArray tag;
    // Takes six base-26 digits, lowest first: a hash of 27 gives B, B and then four times A.
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

void PdfUnicodeFont::Write(const std::function<void(unsigned, const QByteArray&)>& write) const
{
    const unsigned type0 = m_firstObject;
    const unsigned cidFont = type0 + 1;
    const unsigned descriptor = type0 + 2;
    const unsigned fontFile = type0 + 3;
    const unsigned toUnicode = type0 + 4;
    const unsigned codeToGlyph = type0 + 5;

    // Glyph 0 is always listed, since code 0 and characters without any glyph draw it.
    std::set<unsigned> glyphs{0};
    std::set<char32_t> mapped;
    for (const Entry& e : m_entries) {
        glyphs.insert(e.glyph);
        // The subset's own character map names what each glyph is, the
        // replacement glyph included.
        const bool own = m_font.GlyphId(e.character) == e.glyph;
        if (e.glyph != 0) mapped.insert(own ? e.character : kReplacementCharacter);
    }
    std::optional<FontSubset> subset = SubsetTrueTypeFont(m_font.FileBytes(), glyphs, mapped);
    if (!subset) {
        // Embedding the whole font is large but still right.
        subset.emplace();
        subset->file = m_font.FileBytes();
        // Mapping each glyph to itself lets the code-to-glyph map below be built the same way for
        // a whole font as for a subset.
        for (unsigned glyph : glyphs) subset->newGlyphIds[glyph] = glyph;
    }
    const QByteArray name =
        SubsetTag(std::vector<unsigned>(glyphs.begin(), glyphs.end())) + '+' + m_font.PostScriptName().toLatin1();

    write(type0, Num(type0) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /Type0\r\n/BaseFont /" + name +
                     "\r\n/Encoding /Identity-H\r\n/DescendantFonts [ " + Num(cidFont) + " 0 R ]\r\n/ToUnicode " +
                     Num(toUnicode) + " 0 R\r\n>>\r\nendobj\r\n");

    // With Identity-H the code is the CID, and codes run from 1 without gaps, so a single run is
    // enough: widths 600 and 700 give "[ 1 [ 600 700 ] ]". Code 0 falls back to /DW.
    QByteArray widths = "[ ";
    if (!m_entries.empty()) {
        widths += "1 [ ";
        for (const Entry& e : m_entries) widths += Num(m_font.AdvanceWidth(e.glyph)) + ' ';
        widths += "] ";
    }
    widths += "]";
    write(cidFont, Num(cidFont) + " 0 obj\r\n<< /Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /" + name +
                       "\r\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\r\n"
                       "/FontDescriptor " +
                       Num(descriptor) + " 0 R\r\n/CIDToGIDMap " + Num(codeToGlyph) + " 0 R\r\n/DW " +
                       Num(m_font.AdvanceWidth(0)) + "\r\n/W " + widths + "\r\n>>\r\nendobj\r\n");

    write(descriptor, Num(descriptor) + " 0 obj\r\n<< /Type /FontDescriptor\r\n/FontName /" + name +
                          "\r\n/Flags 4\r\n/FontBBox [ " + Num(m_font.BBox(0)) + ' ' + Num(m_font.BBox(1)) + ' ' +
                          Num(m_font.BBox(2)) + ' ' + Num(m_font.BBox(3)) + " ]\r\n/ItalicAngle " +
                          Num(m_font.ItalicAngle()) + "\r\n/Ascent " + Num(m_font.Ascent()) + "\r\n/Descent " +
                          Num(m_font.Descent()) + "\r\n/CapHeight " + Num(m_font.CapHeight()) +
                          "\r\n/StemV 80\r\n/FontFile2 " + Num(fontFile) + " 0 R\r\n>>\r\nendobj\r\n");

    // /Length1 is the size of the font file before packing, unlike /Length.
    write(fontFile, StreamObject(fontFile, " /Length1 " + Num(subset->file.size()), subset->file));

    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar section may hold at most 100 entries, so 250 characters are written as sections of
    // 100, 100 and 50.
    for (size_t at = 0; at < m_entries.size(); at += 100) {
        const size_t end = std::min(m_entries.size(), at + 100);
        cmap += Num(static_cast<long long>(end - at)) + " beginbfchar\n";
        for (size_t i = at; i < end; ++i)
            cmap += '<' + Hex4(static_cast<unsigned>(i + 1)) + "> <" + Utf16BeHex(m_entries[i].character) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    write(toUnicode, StreamObject(toUnicode, {}, cmap));

    // Two bytes per code, big-endian: the glyph in the embedded subset.
    QByteArray map(2 * static_cast<qsizetype>(m_entries.size() + 1), '\0');
    // Entry i belongs to code i + 1: the third entry fills bytes 6 and 7. The first pair stays
    // zero for code 0, and a glyph the subset did not keep is drawn as glyph 0.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const auto it = subset->newGlyphIds.find(m_entries[i].glyph);
        const unsigned glyph = it != subset->newGlyphIds.end() ? it->second : 0;
        map[2 * static_cast<qsizetype>(i + 1)] = static_cast<char>(glyph >> 8);
        map[2 * static_cast<qsizetype>(i + 1) + 1] = static_cast<char>(glyph & 0xFF);
    }
    write(codeToGlyph, StreamObject(codeToGlyph, {}, map));
}

}  // namespace ok
