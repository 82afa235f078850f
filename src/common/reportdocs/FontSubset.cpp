/*
 * Runs HarfBuzz's subsetter over a font held in memory. The wanted glyphs and characters go into a
 * subset input, a plan is made from the input and the face, and executing the plan yields a new
 * face whose bytes are copied out. The plan lives on after that because it also holds the
 * old-to-new glyph numbering the caller needs. Each HarfBuzz object sits in a unique_ptr with its
 * own release, so the early returns free what was made so far.
 */
#include "common/reportdocs/FontSubset.h"

#include <hb-subset.h>
#include <hb.h>
#include <memory>

namespace ok {

namespace {

struct BlobRelease {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceRelease {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct InputRelease {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
struct PlanRelease {
    void operator()(hb_subset_plan_t* plan) const { hb_subset_plan_destroy(plan); }
};
using Blob = std::unique_ptr<hb_blob_t, BlobRelease>;
using Face = std::unique_ptr<hb_face_t, FaceRelease>;
using Input = std::unique_ptr<hb_subset_input_t, InputRelease>;
using Plan = std::unique_ptr<hb_subset_plan_t, PlanRelease>;

}  // namespace

std::optional<FontSubset> SubsetTrueTypeFont(const QByteArray& fontFile, const std::set<unsigned>& glyphs,
                                             const std::set<char32_t>& characters)
{
    // The blob only borrows the bytes; FONT_FILE outlives every object made here.
    const Blob blob(hb_blob_create(fontFile.constData(), static_cast<unsigned>(fontFile.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    const Face face(hb_face_create(blob.get(), 0));
    const Input input(hb_subset_input_create_or_fail());
    // hb_face_create gives an empty face rather than null for bytes it cannot parse, so a glyph
    // count of 0 is how an unusable font shows.
    if (!input || hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;

    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    for (unsigned glyph : glyphs) hb_set_add(glyphSet, glyph);
    hb_set_t* unicodeSet = hb_subset_input_unicode_set(input.get());
    for (char32_t c : characters) hb_set_add(unicodeSet, static_cast<hb_codepoint_t>(c));
    hb_set_t* dropTables = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "mort", "kerx"})
        hb_set_add(dropTables, hb_tag_from_string(tag, 4));
    // This replaces the default flags. Without the outline flag glyph 0 would come out blank;
    // glyph ids are not retained, so the kept glyphs are renumbered.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NOTDEF_OUTLINE);

    const Plan plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
    if (!plan) return std::nullopt;
    const Face subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset) return std::nullopt;
    const Blob bytes(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(bytes.get(), &length);
    if (data == nullptr || length == 0) return std::nullopt;

    FontSubset result;
    result.file = QByteArray(data, static_cast<qsizetype>(length));
    const hb_map_t* oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    result.newGlyphIds[0] = 0;
    for (unsigned glyph : glyphs) {
        // A glyph the plan did not keep, such as an id beyond the font's last glyph, gets no entry
        // in the result.
        const hb_codepoint_t mapped = hb_map_get(oldToNew, glyph);
        if (mapped != HB_MAP_VALUE_INVALID) result.newGlyphIds[glyph] = mapped;
    }
    return result;
}

}  // namespace ok
