// Finding scene items by hierarchy and by name, through the host's item service alone.
// Every search that finds nothing gives none; none of them throws.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/item_info.h"

namespace qm {

// item, or the first item after it in the walk of the item service's next query (items of one
// kind, or the bones of one object), whose kind is kind; none if none is. Not a child search.
HostItem firstOfKindFrom(const HostItemInfo* items, std::int32_t kind, HostItem item) noexcept;
// The bone reached from item's first child along first children, generations further down.
HostItem findDescendantBone(const HostItemInfo* items, HostItem item, int generations) noexcept;
// The topmost ancestor of the first selected item ("LW Interface Info 3", looked up on every
// call), or none when nothing is selected.
HostItem topSelectedAncestor(HostGlobalFunc lookup, const HostItemInfo* items) noexcept;
// The first bone the host lists for item (first-of-kind, then next) named exactly name.
HostItem findBoneByName(const HostItemInfo* items, std::string_view name, HostItem item) noexcept;
// Depth-first, pre-order from start (start itself first; then each child, its bones and its
// descendants before the next child); the first item named exactly name.
HostItem findItemByName(const HostItemInfo* items, HostItem start, std::string_view name) noexcept;
// As findItemByName, comparing the names of start and of the children without their count
// suffix; the bones found through findBoneByName still compare in full.
HostItem findItemByBaseName(const HostItemInfo* items, HostItem start, std::string_view name) noexcept;

}  // namespace qm
