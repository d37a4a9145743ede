/*
 * Makes file names for pictures out of instance labels, which may hold any bytes. pictureStems
 * cleans each label with safeStem and then numbers the repeats, so the result depends on the order
 * of the instances. numberedPicturePath is separate and only adds a number to a path the user
 * gave.
 */
#include "cli/pictures/picture_names.h"

#include <filesystem>
#include <set>
#include <string_view>

namespace qm_cli {

namespace {

constexpr std::size_t kLongestStem = 80;

// Characters that change how a name shows (bidirectional overrides, invisible joiners, C1
// controls) rather than add to it.
bool isFormatCharacter(char32_t c) {
    return (c >= 0x80 && c <= 0x9f) || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2060 && c <= 0x206f) || c == 0xfeff;
}

// The length of the valid UTF-8 sequence at `at` and its character; 0 when there is none.
std::size_t utf8Sequence(const std::string& text, std::size_t at, char32_t& c) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the length: 110 for two bytes, 1110 for three, 11110 for
    // four. Any other byte, a stray continuation byte included, gives 0.
    const std::size_t count = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (count == 0 || at + count > text.size()) return 0;
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1f, leaving 3, and the loop
    // makes (3 << 6) | 0x29 = 0xe9.
    c = lead & (0x7f >> count);
    for (std::size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return 0;
        c = (c << 6) | (next & 0x3f);
    }
    return count;
}

std::string safeStem(const std::string& label) {
    std::string stem;
    const auto add = [&](std::string_view piece) {
        // Underscores from the label and those put in for other characters merge alike, so
        // "a/../b" becomes "a_b".
        if (piece == "_" && !stem.empty() && stem.back() == '_') return;  // one for a run
        stem += piece;
    };
    for (std::size_t at = 0; at < label.size() && stem.size() < kLongestStem;) {
        const char c = label[at];
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain) {
            add(std::string_view(&label[at], 1));
            ++at;
            continue;
        }
        char32_t character = 0;
        const std::size_t length = static_cast<unsigned char>(c) >= 0x80 ? utf8Sequence(label, at, character) : 0;
        // A character that would pass the limit is replaced whole, never cut in the middle of its
        // bytes.
        if (length > 0 && !isFormatCharacter(character) && stem.size() + length <= kLongestStem) {
            add(std::string_view(&label[at], length));
            at += length;
        } else {
            add("_");
            // Skips a whole rejected character, but a single byte where the sequence is invalid,
            // so reading picks up again at the next byte.
            at += length > 0 ? length : 1;
        }
    }
    return stem.empty() || stem == "_" ? "instance" : stem;
}

}  // namespace

std::vector<std::string> pictureStems(const std::vector<HandlerInstance>& instances) {
    std::vector<std::string> stems;
    std::set<std::string> taken;
    for (const HandlerInstance& instance : instances) {
        const std::string base = safeStem(instanceLabel(instance));
        std::string stem = base;
        // Folders that ignore case would take "Arm" and "arm" for one file.
        const auto key = [](std::string text) {
            for (char& c : text)
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            return text;
        };
        // Tries numbers until the lowered stem is new, so "Arm" and "arm" give "Arm" and "arm_2".
        // Numbered stems are recorded too, so a later label that reads "arm_2" cannot take the
        // same name. The suffix comes on top of the 80 bytes.
        for (int n = 2; !taken.insert(key(stem)).second; ++n)
            stem = base + "_" + std::to_string(n);
        stems.push_back(stem);
    }
    return stems;
}

std::string numberedPicturePath(const std::string& path, std::size_t number) {
    // Only the last extension is split off: "reach.v1.png" with number 2 gives "reach.v1-2.png".
    const std::filesystem::path given(path);
    return (given.parent_path() / (given.stem().string() + "-" + std::to_string(number) + given.extension().string()))
        .string();
}

}  // namespace qm_cli
