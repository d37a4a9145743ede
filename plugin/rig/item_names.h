// Item names as the host gives them, and the count suffix that tells copies of an item apart.
#pragma once

#include <string>
#include <string_view>

#include "host/item_info.h"

namespace qm {

// The item's name; the empty string when the host gives no text.
std::string itemNameString(const HostItemInfo* items, HostItem item);

// The name without its count suffix: everything from the first "(" on is dropped when a ")"
// follows it somewhere, and then one space before it. Other names come back unchanged.
// "Hand (2)" -> "Hand", "Arm(L) (2)" -> "Arm", "Hand (2" -> "Hand (2". The result is a part of
// the given text.
std::string_view withoutCountSuffix(std::string_view name) noexcept;

// Whether the text begins with wanted. Reads no byte past the text's NUL, so that most candidates
// of a scene walk are turned away at their first bytes without measuring the whole text; a
// wanted name that holds a NUL begins no text.
inline bool textStartsWith(const char* text, std::string_view wanted) noexcept {
    for (const char c : wanted) {
        if (*text != c || c == '\0') return false;
        ++text;
    }
    return true;
}

// True when the host gave a text and it equals wanted byte for byte.
inline bool nameMatches(const char* name, std::string_view wanted) noexcept {
    return name != nullptr && textStartsWith(name, wanted) && name[wanted.size()] == '\0';
}

// True when the host gave a text and, without its count suffix, it equals wanted. The name
// without its suffix is a beginning of the name, so only a name that begins with wanted can match.
inline bool baseNameMatches(const char* name, std::string_view wanted) noexcept {
    return name != nullptr && textStartsWith(name, wanted) && withoutCountSuffix(name).size() == wanted.size();
}

}  // namespace qm
