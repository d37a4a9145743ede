// "LW Interface Info 3" for the current host: the selection.
#include "host/interface_info.h"
#include "standin/handles.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

// Returns the selection as a null-terminated handle array held in the host's state and rewritten
// by each call, so callers must not keep it across calls.
const HostItem kEmptyList[1] = {nullptr};

const HostItem* HOST_CALL selectedItems() {
    Host::Impl* h = countedHost(&ServiceCallCounts::interfaceInfo);
    if (h == nullptr) return kEmptyList;
    std::vector<HostItem>& list = h->state().selectionList;
    const std::vector<ItemId>& selection = h->scene.selection();
    // The extra slot is the terminator: two selected items give three entries.
    list.resize(selection.size() + 1);
    for (std::size_t i = 0; i < selection.size(); ++i)
        list[i] = toHostItem(selection[i]);
    list.back() = nullptr;
    return list.data();
}

}  // namespace

const HostInterfaceInfo kInterfaceInfoTable = {selectedItems};

}  // namespace standin
