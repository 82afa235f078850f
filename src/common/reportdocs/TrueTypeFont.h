#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace ok {

// A TrueType font file read far enough to embed it in a PDF: glyph ids by
// character, advance widths and the font descriptor values. Immutable once
// loaded, so one instance may serve every thread.
class TrueTypeFont {
public:
    // Reads PATH; null when it cannot be read or is not a TrueType font. The
    // PostScript name is the file's base name (letters, digits and '-').
    static std::shared_ptr<const TrueTypeFont> Load(const QString& path);

    // The Unicode fonts for text beyond WinAnsi, in the order they are asked
    // for a character: DejaVu Sans (fonts-dejavu-core) for Latin, Greek,
    // Cyrillic and the like, then Droid Sans Fallback (fonts-droid-fallback)
    // for Chinese, Japanese and Korean. Each is loaded once per process, when
    // first asked for; null when its file is missing.
    static constexpr int kUnicodeFallbackCount = 2;
    static const TrueTypeFont* UnicodeFallback(int index);
    static QString UnicodeFallbackPath(int index);

    // Glyph id of CODE_POINT; 0 (the font's "missing" glyph) when it has none.
    unsigned GlyphId(char32_t codePoint) const;
    // Advance width of GLYPH in 1/1000 em (rounded).
    int AdvanceWidth(unsigned glyph) const;

    const QByteArray& FileBytes() const { return m_file; }

    QString PostScriptName() const { return m_postScriptName; }
    // Descriptor values in 1/1000 em.
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int CapHeight() const { return m_capHeight; }
    int BBox(int i) const { return m_bbox[i]; }
    int ItalicAngle() const { return m_italicAngle; }

private:
    TrueTypeFont() = default;
    bool Parse();
    int ToMilliEm(int fontUnits) const;

    QByteArray m_file;
    int m_unitsPerEm = 1000;
    std::vector<int> m_advance;  // by glyph id, font units
    std::vector<quint16> m_bmp;  // glyph by BMP code point (cmap format 4)
    struct Group {
        char32_t first;
        char32_t last;
        unsigned glyph;
    };
    std::vector<Group> m_groups;  // cmap format 12 groups beyond the BMP
    QString m_postScriptName;
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    int m_bbox[4] = {0, 0, 0, 0};
    int m_italicAngle = 0;
};

}  // namespace ok
