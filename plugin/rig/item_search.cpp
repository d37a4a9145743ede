#include "rig/item_search.h"

#include <vector>

#include "host/interface_info.h"
#include "services/service_calls.h"
#include "services/service_lookup.h"
#include "rig/item_names.h"

namespace qm {

namespace {

using NameTest = bool (*)(const char* name, std::string_view wanted) noexcept;

// The depth-first search shared by both name searches. The search is kept on a list rather
// than on the call stack, so a hierarchy of any depth is searched; the host sees the same
// calls in the same order as a recursion over the children would make them.
HostItem searchHierarchy(const HostItemInfo* items, HostItem start, std::string_view wanted,
                         NameTest matches) noexcept {
    if (matches(queryItemName(items, start), wanted)) return start;
    struct Level {
        HostItem parent;
        HostItem child;  // the child visited last; none before the first
    };
    try {
        std::vector<Level> levels;
        levels.push_back({start, nullptr});
        while (!levels.empty()) {
            Level& level = levels.back();
            HostItem child =
                level.child ? queryNextChild(items, level.parent, level.child) : queryFirstChild(items, level.parent);
            if (child == nullptr) {
                levels.pop_back();
                continue;
            }
            level.child = child;
            if (matches(queryItemName(items, child), wanted)) return child;
            if (HostItem bone = findBoneByName(items, wanted, child)) return bone;
            // Searching below the child begins, like every search, with its start item.
            if (matches(queryItemName(items, child), wanted)) return child;
            levels.push_back({child, nullptr});
        }
    } catch (...) {
        // No memory for a deeper level: the search finds nothing.
    }
    return nullptr;
}

}  // namespace

HostItem firstOfKindFrom(const HostItemInfo* items, std::int32_t kind, HostItem item) noexcept {
    while (item != nullptr) {
        if (queryKind(items, item) == kind) return item;
        item = queryNext(items, item);
    }
    return nullptr;
}

HostItem findDescendantBone(const HostItemInfo* items, HostItem item, int generations) noexcept {
    HostItem bone = firstOfKindFrom(items, HOST_ITEM_BONE, queryFirstChild(items, item));
    for (int generation = 0; generation < generations && bone != nullptr; ++generation) {
        bone = firstOfKindFrom(items, HOST_ITEM_BONE, queryFirstChild(items, bone));
    }
    return bone;
}

HostItem topSelectedAncestor(HostGlobalFunc lookup, const HostItemInfo* items) noexcept {
    const auto* interfaceInfo = lookUpService<HostInterfaceInfo>(lookup, HOST_INTERFACE_INFO_NAME);
    if (interfaceInfo == nullptr || interfaceInfo->selectedItems == nullptr) return nullptr;
    const HostItem* selected = interfaceInfo->selectedItems();
    if (selected == nullptr || selected[0] == nullptr) return nullptr;
    HostItem item = selected[0];
    for (HostItem parent = queryParent(items, item); parent != nullptr; parent = queryParent(items, item)) {
        item = parent;
    }
    return item;
}

HostItem findBoneByName(const HostItemInfo* items, std::string_view name, HostItem item) noexcept {
    for (HostItem bone = queryFirstOfKind(items, HOST_ITEM_BONE, item); bone != nullptr;
         bone = queryNext(items, bone)) {
        if (nameMatches(queryItemName(items, bone), name)) return bone;
    }
    return nullptr;
}

HostItem findItemByName(const HostItemInfo* items, HostItem start, std::string_view name) noexcept {
    return searchHierarchy(items, start, name, nameMatches);
}

HostItem findItemByBaseName(const HostItemInfo* items, HostItem start, std::string_view name) noexcept {
    return searchHierarchy(items, start, name, baseNameMatches);
}

}  // namespace qm
