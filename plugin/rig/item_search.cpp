#include "rig/item_search.h"

#include <vector>

#include "host/interface_info.h"
#include "services/service_calls.h"
#include "services/service_lookup.h"
#include "rig/item_names.h"

namespace qm {

namespace {

// Stand-ins for entries a host leaves empty: each answers as the host does for an item it does
// not know, as the calls of services/service_calls.h do.
const char* HOST_CALL noName(HostItem) { return nullptr; }
HostItem HOST_CALL noFirstOfKind(std::int32_t, HostItem) { return nullptr; }
HostItem HOST_CALL noItem(HostItem) { return nullptr; }
HostItem HOST_CALL noNextChild(HostItem, HostItem) { return nullptr; }

// The item service's entries that a name search calls, read once for the whole search rather
// than checked at each of its calls.
struct WalkQueries {
    explicit WalkQueries(const HostItemInfo* items) noexcept {
        if (items == nullptr) return;
        if (items->name) name = items->name;
        if (items->first) first = items->first;
        if (items->next) next = items->next;
        if (items->firstChild) firstChild = items->firstChild;
        if (items->nextChild) nextChild = items->nextChild;
    }
    const char*(HOST_CALL* name)(HostItem) = noName;
    HostItem(HOST_CALL* first)(std::int32_t, HostItem) = noFirstOfKind;
    HostItem(HOST_CALL* next)(HostItem) = noItem;
    HostItem(HOST_CALL* firstChild)(HostItem) = noItem;
    HostItem(HOST_CALL* nextChild)(HostItem, HostItem) = noNextChild;
};

inline HostItem boneNamed(const WalkQueries& q, std::string_view name, HostItem item) noexcept {
    for (HostItem bone = q.first(HOST_ITEM_BONE, item); bone != nullptr; bone = q.next(bone)) {
        if (nameMatches(q.name(bone), name)) return bone;
    }
    return nullptr;
}

// The depth-first search shared by both name searches. The search is kept on a list rather
// than on the call stack, so a hierarchy of any depth is searched; the host sees the same
// calls in the same order as a recursion over the children would make them. The name test is a
// template argument so that each search compares its candidates without a call.
template <bool (*matches)(const char* name, std::string_view wanted) noexcept>
HostItem searchHierarchy(const HostItemInfo* items, HostItem start, std::string_view wanted) noexcept {
    const WalkQueries q(items);
    if (matches(q.name(start), wanted)) return start;
    // The parents above `parent`, each with its child that is being searched below.
    struct Level {
        HostItem parent;
        HostItem child;
    };
    try {
        std::vector<Level> above;
        HostItem parent = start;
        HostItem child = q.firstChild(start);
        for (;;) {
            if (child == nullptr) {
                // The parent's children are done: on with the child after it.
                if (above.empty()) return nullptr;
                const Level level = above.back();
                above.pop_back();
                parent = level.parent;
                child = q.nextChild(parent, level.child);
                continue;
            }
            if (matches(q.name(child), wanted)) return child;
            if (HostItem bone = boneNamed(q, wanted, child)) return bone;
            // Searching below the child begins, like every search, with its start item.
            if (matches(q.name(child), wanted)) return child;
            if (HostItem below = q.firstChild(child)) {
                above.push_back({parent, child});
                parent = child;
                child = below;
            } else {
                child = q.nextChild(parent, child);
            }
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
    return boneNamed(WalkQueries(items), name, item);
}

HostItem findItemByName(const HostItemInfo* items, HostItem start, std::string_view name) noexcept {
    return searchHierarchy<nameMatches>(items, start, name);
}

HostItem findItemByBaseName(const HostItemInfo* items, HostItem start, std::string_view name) noexcept {
    return searchHierarchy<baseNameMatches>(items, start, name);
}

}  // namespace qm
