#pragma once

#include <QByteArray>
#include <functional>
#include <map>
#include <vector>

namespace ok {

class TrueTypeFont;

// Where one character beyond WinAnsi is drawn from: the first Unicode
// fallback font that has a glyph for it; for a character none has, the
// replacement glyph (U+FFFD, else the missing-glyph box) of the first font
// present. FONT is -1 when no Unicode font is installed at all.
struct UnicodeGlyph {
    int font = -1;
    unsigned glyph = 0;
};
UnicodeGlyph ChooseUnicodeGlyph(char32_t character);
// True when at least one Unicode fallback font is installed.
bool HaveUnicodeFont();
// Advance width of the chosen glyph in 1/1000 em; 0 without a font.
int UnicodeGlyphWidth(const UnicodeGlyph& choice);

// One Unicode font as one report embeds it: a Type0 font with two-byte codes
// given out in the order characters first appear, so that every character,
// even one drawn with the replacement glyph, maps back to itself for text
// extraction. Only the glyphs the report uses are embedded.
class PdfUnicodeFont {
public:
    // Objects: Type0 font, CID font, descriptor, font file, ToUnicode map,
    // code-to-glyph map, numbered from FIRST_OBJECT on.
    static constexpr unsigned kObjectCount = 6;

    PdfUnicodeFont(const TrueTypeFont& font, unsigned firstObject);

    unsigned FirstObject() const { return m_firstObject; }
    // The four hex digits that draw GLYPH for CHARACTER.
    QByteArray Code(char32_t character, unsigned glyph);
    // Hands each object to WRITE as its number and its complete bytes.
    void Write(const std::function<void(unsigned, const QByteArray&)>& write) const;

private:
    struct Entry {
        unsigned glyph;
        char32_t character;
    };
    QByteArray SubsetTag(const std::vector<unsigned>& glyphs) const;

    const TrueTypeFont& m_font;
    unsigned m_firstObject;
    std::map<char32_t, unsigned> m_codes;  // character -> code
    std::vector<Entry> m_entries;          // by code - 1 (code 0 is the missing glyph)
};

}  // namespace ok
