#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

namespace ok {

// A TrueType font file read far enough to embed it whole in a PDF: glyph ids
// by character, advance widths and the font descriptor values. Immutable once
// loaded, so one instance may serve every thread.
class TrueTypeFont {
public:
    // Reads PATH; null when it cannot be read or is not a TrueType font.
    static std::shared_ptr<const TrueTypeFont> Load(const QString& path);

    // The Unicode font used for text beyond WinAnsi: DejaVu Sans from
    // fonts-dejavu-core, loaded once per process. Null when it is missing.
    static const std::shared_ptr<const TrueTypeFont>& UnicodeFallback();
    static QString UnicodeFallbackPath();

    // Glyph id of CODE_POINT; 0 (the font's "missing" glyph) when it has none.
    unsigned GlyphId(char32_t codePoint) const;
    // Advance width of GLYPH in 1/1000 em (rounded).
    int AdvanceWidth(unsigned glyph) const;

    const QByteArray& FileBytes() const { return m_file; }
    // The file deflated as a zlib stream, made once on first use.
    const QByteArray& CompressedFileBytes() const;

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
    mutable QByteArray m_compressed;
    mutable std::once_flag m_compressOnce;
    int m_unitsPerEm = 1000;
    std::vector<int> m_advance;          // by glyph id, font units
    std::vector<quint16> m_bmp;          // glyph by BMP code point (cmap format 4)
    struct Group { char32_t first; char32_t last; unsigned glyph; };
    std::vector<Group> m_groups;         // cmap format 12 groups beyond the BMP
    QString m_postScriptName = QStringLiteral("DejaVuSans");
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    int m_bbox[4] = {0, 0, 0, 0};
    int m_italicAngle = 0;
};

}  // namespace ok
