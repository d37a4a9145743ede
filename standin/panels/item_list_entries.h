// The items an item list offers, found through the lookup its description gave and the
// "LW Item Info 3" service, as the host's own lists reach the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"

namespace standin {

struct ListEntry {
    HostItem item = nullptr;
    std::string name;
};

inline constexpr std::int32_t kAllItemsType = 5;
inline constexpr std::size_t kMaxListEntries = 100000;

// The list's items in list order, without those left out: for type 5 every object followed by
// its bones, then the lights and the cameras; for 0, 1 and 2 the objects, lights or cameras; for
// 3 the bones of every object in turn. Any other type, or a lookup without the item service,
// offers nothing.
std::vector<ListEntry> listEntries(HostGlobalFunc global, std::int32_t itemType, const std::vector<HostItem>& leftOut);
// The item's name through the same service; empty for none or an item the scene does not know.
std::string listItemName(HostGlobalFunc global, HostItem item);

}  // namespace standin
