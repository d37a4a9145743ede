/*
 * Makes UTF-8 text fit to print and measures its width on a terminal. Both jobs walk the text with
 * decode, which gives one character and its length in bytes; on a length of 0 they handle a single
 * byte and try again at the next. escaped does the work behind the public escaping functions,
 * while displayWidth looks characters up in the two range tables. displayWidth measures the text
 * as given, so a name must be escaped first if its escaped form is what gets shown.
 */
#include "cli/text/name_text.h"

#include <cstdio>

namespace qm_cli {

namespace {

// The character at `at` and the length of its sequence; 0 for a byte that starts none.
std::size_t decode(const std::string& text, std::size_t at, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // The lead bits 110, 1110 and 11110 announce 2, 3 and 4 bytes; a stray continuation byte
    // matches none and gives 0.
    const std::size_t count = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    // A sequence cut off by the end of the text is refused before the loop could read past it.
    if (count == 0 || at + count > text.size()) return 0;
    // The mask keeps the lead byte's payload bits. For C3 A9 it is 0x1f, which leaves 3; the next
    // byte adds six bits, (3 << 6) | 0x29 = 0xe9.
    char32_t value = lead & (0x7f >> count);
    for (std::size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3f);
    }
    // Overlong forms and surrogates are no UTF-8.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the byte count: C0 AF would give 0x2f, below the 0x80 that two bytes
    // must reach, so it is refused. c is set only on success.
    if (value < kLeast[count] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
    c = value;
    return count;
}

bool isControl(char32_t c) { return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f); }

// Both ends belong to the range.
struct Range {
    char32_t first;
    char32_t last;
};

// Combining marks and zero-width characters (the common blocks).
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd}, {0x0610, 0x061a}, {0x064b, 0x065f}, {0x0670, 0x0670},
    {0x06d6, 0x06dc}, {0x0900, 0x0902}, {0x093a, 0x093c}, {0x0941, 0x0948}, {0x094d, 0x094d}, {0x0e31, 0x0e31},
    {0x0e34, 0x0e3a}, {0x0e47, 0x0e4e}, {0x1ab0, 0x1aff}, {0x1dc0, 0x1dff}, {0x200b, 0x200f}, {0x202a, 0x202e},
    {0x2060, 0x2064}, {0x20d0, 0x20ff}, {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f}, {0xfeff, 0xfeff}, {0xe0100, 0xe01ef},
};

// East Asian wide and full-width characters, and the emoji blocks.
constexpr Range kWide[] = {
    {0x1100, 0x115f},   {0x231a, 0x231b},   {0x2329, 0x232a},   {0x23e9, 0x23ec},   {0x25fd, 0x25fe},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x26a1, 0x26a1},   {0x26aa, 0x26ab},   {0x26bd, 0x26be},
    {0x26c4, 0x26c5},   {0x26ce, 0x26ce},   {0x26d4, 0x26d4},   {0x26ea, 0x26ea},   {0x26f2, 0x26f5},
    {0x26fa, 0x26fd},   {0x2705, 0x2705},   {0x270a, 0x270b},   {0x2728, 0x2728},   {0x274c, 0x274c},
    {0x2753, 0x2757},   {0x2795, 0x2797},   {0x27b0, 0x27b0},   {0x27bf, 0x27bf},   {0x2b1b, 0x2b1c},
    {0x2b50, 0x2b50},   {0x2b55, 0x2b55},   {0x2e80, 0x303e},   {0x3041, 0x33ff},   {0x3400, 0x4dbf},
    {0x4e00, 0x9fff},   {0xa000, 0xa4cf},   {0xa960, 0xa97f},   {0xac00, 0xd7a3},   {0xf900, 0xfaff},
    {0xfe10, 0xfe19},   {0xfe30, 0xfe6f},   {0xff00, 0xff60},   {0xffe0, 0xffe6},   {0x1f300, 0x1f64f},
    {0x1f680, 0x1f6ff}, {0x1f900, 0x1f9ff}, {0x1fa70, 0x1faff}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
};

bool inRanges(char32_t c, const Range* ranges, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (c >= ranges[i].first && c <= ranges[i].last) return true;
    }
    return false;
}

// The parameter is unsigned so that a byte from 0x80 up stays two hex digits; a negative char
// would be widened to eight.
void appendEscapedByte(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    out += escaped;
}

}  // namespace

namespace {

std::string escaped(const std::string& name, bool doubleBackslashes) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const std::size_t length = decode(name, at, c);
        if (length == 0) {
            appendEscapedByte(out, static_cast<unsigned char>(name[at]));
            ++at;
            continue;
        }
        if (isControl(c)) {
            // Each byte is escaped, not the code point: U+0085 shows as \xc2\x85.
            for (std::size_t i = 0; i < length; ++i)
                appendEscapedByte(out, static_cast<unsigned char>(name[at + i]));
        } else if (c == '\\' && doubleBackslashes) {
            // Doubling keeps a name that really contains the text \x1b apart from one with an
            // escaped control byte.
            out += "\\\\";
        } else {
            out.append(name, at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string escapedName(const std::string& name) { return escaped(name, true); }

std::string escapedControls(const std::string& text) { return escaped(text, false); }

// Quotes are escaped after escapedName has run, so the backslash put before a quote is not
// doubled: a"b becomes "a\"b".
std::string quotedName(const std::string& name) {
    std::string out = "\"";
    for (const char c : escapedName(name)) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::size_t displayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = decode(text, at, c);
        if (length == 0) {
            ++width;
            ++at;
            continue;
        }
        // Nothing is added here: an "e" followed by U+0301 counts 1 in total.
        if (inRanges(c, kZeroWidth, std::size(kZeroWidth))) {
        } else if (inRanges(c, kWide, std::size(kWide))) {
            width += 2;
        } else {
            width += 1;
        }
        at += length;
    }
    return width;
}

}  // namespace qm_cli
