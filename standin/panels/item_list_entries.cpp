/*
 * Walks the host's item chains through its item service and copies the items met into a list of
 * entries. listEntries picks the chains for the requested type, while one EntryCollector per call
 * applies the exclusions, the size limit and the guard against repeats. The item service is looked
 * up afresh on each call, and nothing is kept between calls.
 */
#include "standin/panels/item_list_entries.h"

#include <algorithm>
#include <unordered_set>

#include "host/item_info.h"
#include "standin/panels/panel_system_impl.h"

namespace standin {

namespace {

const HostItemInfo* itemService(HostGlobalFunc global) {
    if (global == nullptr) return nullptr;
    const auto* items = static_cast<const HostItemInfo*>(global(HOST_ITEM_INFO_NAME, 0));
    // The three functions used in this code are checked once here, so the callers need only test
    // the returned pointer.
    if (items == nullptr || items->first == nullptr || items->next == nullptr || items->name == nullptr) {
        return nullptr;
    }
    return items;
}

// Gathers the entries, guarding against an item service that walks in circles.
class EntryCollector {
public:
    EntryCollector(const HostItemInfo& items, const std::vector<HostItem>& leftOut)
        : items_(items), leftOut_(leftOut.begin(), leftOut.end()) {}

    bool full() const { return entries_.size() >= kMaxListEntries; }

    // Adds the item unless it was met before; false when it was (the walk must stop).
    bool add(HostItem item) {
        // Recorded before the exclusion test, so an item that is left out also counts as met and a
        // circle made only of such items still ends. Leaving an item out returns true, and the
        // walk goes on past it.
        if (!seen_.insert(item).second) return false;
        if (leftOut_.count(item) == 0 && !full()) entries_.push_back({item, copyText(items_.name(item))});
        return true;
    }

    // Walks the items of the kind from the first given, stopping at a repeat or when full.
    void walk(HostItem first) {
        // What was met is shared by all walks of one collector: a chain that runs into an item
        // from an earlier walk stops there.
        for (HostItem item = first; item != nullptr && !full(); item = items_.next(item)) {
            if (!add(item)) break;
        }
    }

    void addBonesOf(HostItem object) { walk(items_.first(HOST_ITEM_BONE, object)); }

    std::vector<ListEntry> take() { return std::move(entries_); }

private:
    const HostItemInfo& items_;
    std::unordered_set<HostItem> leftOut_;
    std::unordered_set<HostItem> seen_;
    std::vector<ListEntry> entries_;
};

// Collects the objects before any bones are walked, with its own guard against circles. Excluded
// objects are still in the result, because their bones have to be reached.
std::vector<HostItem> objects(const HostItemInfo& items) {
    std::vector<HostItem> out;
    std::unordered_set<HostItem> seen;
    for (HostItem item = items.first(HOST_ITEM_OBJECT, nullptr);
         item != nullptr && out.size() < kMaxListEntries && seen.insert(item).second; item = items.next(item)) {
        out.push_back(item);
    }
    return out;
}

}  // namespace

std::vector<ListEntry> listEntries(HostGlobalFunc global, std::int32_t itemType, const std::vector<HostItem>& leftOut) {
    const HostItemInfo* items = itemService(global);
    if (items == nullptr) return {};
    EntryCollector collector(*items, leftOut);
    switch (itemType) {
        case kAllItemsType:
            for (HostItem object : objects(*items)) {
                // True for an excluded object too, so its bones are listed although the object
                // itself is not.
                if (!collector.add(object)) continue;
                collector.addBonesOf(object);
            }
            collector.walk(items->first(HOST_ITEM_LIGHT, nullptr));
            collector.walk(items->first(HOST_ITEM_CAMERA, nullptr));
            break;
        case HOST_ITEM_OBJECT:
        case HOST_ITEM_LIGHT:
        case HOST_ITEM_CAMERA:
            collector.walk(items->first(itemType, nullptr));
            break;
        case HOST_ITEM_BONE:
            // The objects serve only as starting points and are not added themselves.
            for (HostItem object : objects(*items))
                collector.addBonesOf(object);
            break;
        default:
            break;
    }
    // Moves the entries out, so this must be the collector's last use.
    return collector.take();
}

std::string listItemName(HostGlobalFunc global, HostItem item) {
    const HostItemInfo* items = itemService(global);
    if (items == nullptr || item == nullptr) return {};
    return copyText(items->name(item));
}

}  // namespace standin
