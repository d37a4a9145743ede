// The motion handler's item operations: the items an instance depends on, and item id changes.
#pragma once

#include "host/host_types.h"
#include "record/solver_instance.h"

namespace qm {

// The none-terminated list [controllerItem, endItem]: empty without a controller, the
// controller alone without an end item. Never holds rootItem. The list lives in the instance.
const HostItem* HOST_CALL useItems(HostInstance instance) noexcept;
// Remaps rootItem, controllerItem and endItem through the (old, new) pairs, which end with an
// old id of none. Each field follows the first pair that names it and no later one.
void HOST_CALL changeItemIds(HostInstance instance, const HostItem* idPairs) noexcept;

}  // namespace qm
