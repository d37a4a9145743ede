/*
 * Splits a text into runs of characters served by the same font, and measures or draws each run
 * with that font's face. walkRuns takes the weight from the context, fetches the font list for it,
 * decodes the text with nextCharacter and asks fontFor which font a character needs. Lists, faces
 * and choices are made on first use and kept until releaseFontFallbacks drops them, after which
 * the next call builds them anew. Measuring and drawing share one walk, so both split the text
 * alike.
 */
#include "standin/panels/font_fallback.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <unordered_map>
#include <vector>

namespace standin {

namespace {

constexpr const char* kFamily = "DejaVu Sans";

struct FallbackFont {
    FcPattern* pattern = nullptr;  // owned
    FcCharSet* charset = nullptr;  // part of pattern
    cairo_font_face_t* face = nullptr;  // made on first use
};

struct FallbackList {
    bool loaded = false;
    std::vector<FallbackFont> fonts;
    // Index into fonts for each character already looked up; it holds only while fonts is
    // unchanged, so both are cleared together.
    std::unordered_map<char32_t, std::size_t> chosen;
};

// One list per weight; fontconfig's sort is costly, so it is made once per process.
FallbackList& storedList(bool bold) {
    static FallbackList lists[2];
    return lists[bold ? 1 : 0];
}

FallbackList& fallbackList(bool bold) {
    FallbackList& list = storedList(bold);
    if (list.loaded) return list;
    // Set before the work, so a failed attempt leaves an empty list that is not tried again until
    // a release. walkRuns then stays with the context's own face.
    list.loaded = true;
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    if (!wanted) return list;
    FcPatternAddInteger(wanted, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // Both substitutions must come before the sort, which expects a pattern already completed by
    // the configuration and the defaults.
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    // Trimmed: fonts that add no characters to those before them are left out.
    FcFontSet* sorted = FcFontSort(nullptr, wanted, FcTrue, nullptr, &result);
    if (sorted) {
        for (int i = 0; i < sorted->nfont; ++i) {
            // Merges the request with the sorted font into a new pattern that the list owns, so
            // the sorted set can be destroyed after the loop.
            FcPattern* prepared = FcFontRenderPrepare(nullptr, wanted, sorted->fonts[i]);
            if (!prepared) continue;
            FallbackFont font;
            font.pattern = prepared;
            // A font without a character set is passed over in fontFor's search, but at index 0 it
            // still serves as the default.
            if (FcPatternGetCharSet(prepared, FC_CHARSET, 0, &font.charset) != FcResultMatch) font.charset = nullptr;
            list.fonts.push_back(font);
        }
        FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(wanted);
    return list;
}

// The font for a character: the first that holds it, else the first of all.
std::size_t fontFor(FallbackList& list, char32_t c) {
    const auto known = list.chosen.find(c);
    if (known != list.chosen.end()) return known->second;
    // Stays 0 when no font has the character, so the first font draws its mark for a missing
    // glyph. That outcome is stored as well, so the search is not repeated. An index into an empty
    // list would be useless, so the caller checks for that first.
    std::size_t index = 0;
    for (std::size_t i = 0; i < list.fonts.size(); ++i) {
        if (list.fonts[i].charset && FcCharSetHasChar(list.fonts[i].charset, c)) {
            index = i;
            break;
        }
    }
    list.chosen.emplace(c, index);
    return index;
}

// The next character of the text and its length in bytes; a byte that starts no valid sequence
// stands for itself, as U+FFFD.
char32_t nextCharacter(const std::string& text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The lead byte's high bits give the length: 0xe2 shifted right by 4 is 0xe, so 3 bytes. 0
    // marks a continuation byte or another byte that cannot lead.
    std::size_t count = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    // Holds for the early returns: a broken sequence moves the walk on by one byte, and the byte
    // after it is tried as a lead of its own.
    length = 1;
    if (count == 0 || at + count > text.size()) return lead < 0x80 ? lead : 0xfffd;
    // The mask keeps the lead's payload bits. For e2 82 ac it is 0x0f, and c goes from 2 to 0x82
    // to 0x20ac.
    char32_t c = count == 1 ? lead : lead & (0x7f >> count);
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0xfffd;
        c = (c << 6) | (byte(at + i) & 0x3f);
    }
    length = count;
    return c;
}

cairo_font_face_t* faceOf(FallbackFont& font) {
    if (!font.face) font.face = cairo_ft_font_face_create_for_pattern(font.pattern);
    return font.face;
}

// Walks the text in runs of one font: measures them and, when asked, shows them.
double walkRuns(cairo_t* cr, const std::string& text, bool show) {
    // Takes a reference of its own, since setting other faces below makes the context let go of
    // this one before it is put back.
    cairo_font_face_t* current = cairo_font_face_reference(cairo_get_font_face(cr));
    const bool bold = cairo_font_face_get_type(current) == CAIRO_FONT_TYPE_TOY &&
                      cairo_toy_font_face_get_weight(current) == CAIRO_FONT_WEIGHT_BOLD;
    FallbackList& list = fallbackList(bold);
    double width = 0.0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        // With no fonts the decoding is skipped and length stays 0; the inner loop then starts at
        // the same byte and takes the whole text as one run.
        const std::size_t font = list.fonts.empty() ? 0 : fontFor(list, nextCharacter(text, at, length));
        std::size_t end = at + length;
        while (end < text.size()) {
            std::size_t next = 0;
            const char32_t c = nextCharacter(text, end, next);
            if (!list.fonts.empty() && fontFor(list, c) != font) break;
            end += next;
        }
        const std::string run = text.substr(at, end - at);
        cairo_set_font_face(cr, list.fonts.empty() ? current : faceOf(list.fonts[font]));
        cairo_text_extents_t extents;
        cairo_text_extents(cr, run.c_str(), &extents);
        width += extents.x_advance;
        // Showing a run moves the current point by its advance, so the next run follows on without
        // a move.
        if (show) cairo_show_text(cr, run.c_str());
        at = end;
    }
    cairo_set_font_face(cr, current);
    cairo_font_face_destroy(current);
    return width;
}

}  // namespace

double fallbackTextWidth(cairo_t* cr, const std::string& utf8) { return walkRuns(cr, utf8, false); }

void showFallbackText(cairo_t* cr, const std::string& utf8) { walkRuns(cr, utf8, true); }

void releaseFontFallbacks() {
    for (const bool bold : {false, true}) {
        FallbackList& list = storedList(bold);
        list.loaded = false;
        for (FallbackFont& font : list.fonts) {
            // Null for a font that no run has used yet.
            if (font.face) cairo_font_face_destroy(font.face);
            FcPatternDestroy(font.pattern);
        }
        list.fonts.clear();
        list.chosen.clear();
    }
}

}  // namespace standin
