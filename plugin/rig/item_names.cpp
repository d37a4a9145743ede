/*
 * Copies item names out of the host's item service and cuts count suffixes as views into the
 * caller's text, without allocating.
 */
#include "rig/item_names.h"

#include "services/service_calls.h"

namespace qm {

std::string itemNameString(const HostItemInfo* items, HostItem item) {
    const char* name = queryItemName(items, item);
    // Building a std::string from a null pointer is undefined, hence the test.
    return name ? std::string(name) : std::string();
}

std::string_view withoutCountSuffix(std::string_view name) noexcept {
    const std::size_t open = name.find('(');
    if (open == std::string_view::npos) return name;
    if (name.find(')', open + 1) == std::string_view::npos) return name;
    std::string_view kept = name.substr(0, open);
    if (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
    return kept;
}

}  // namespace qm
