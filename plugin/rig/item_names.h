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

// True when the host gave a text and it equals wanted byte for byte.
bool nameMatches(const char* name, std::string_view wanted) noexcept;
// True when the host gave a text and, without its count suffix, it equals wanted.
bool baseNameMatches(const char* name, std::string_view wanted) noexcept;

}  // namespace qm
