#pragma once

#include <QByteArray>
#include <map>
#include <optional>
#include <set>

namespace ok {

// A TrueType font cut down to a few glyphs, and where each kept glyph went.
struct FontSubset {
    QByteArray file;
    // Glyph id in the whole font -> glyph id in the subset (0 stays 0).
    std::map<unsigned, unsigned> newGlyphIds;
};

// Cuts FONT_FILE down to GLYPHS (the missing-glyph box always stays, with its
// outline) and the character map entries of CHARACTERS. Layout tables are
// dropped: a PDF positions every glyph itself. Empty when the font cannot be
// subset.
std::optional<FontSubset> SubsetTrueTypeFont(const QByteArray& fontFile, const std::set<unsigned>& glyphs,
                                             const std::set<char32_t>& characters);

}  // namespace ok
