// The Quellomark motion handler instances of a scene.
#pragma once

#include <string>
#include <vector>

#include "standin/host.h"

namespace qm_cli {

struct HandlerInstance {
    standin::InstanceId id = 0;
    standin::ItemId item = standin::kNone;
    std::string itemName;
    int indexOnItem = 0;  // 0 for the first Quellomark instance applied to the item
};

// Live instances of the handler, in the host's evaluation order.
std::vector<HandlerInstance> handlerInstances(const standin::Host& host);

// "Shoulder", or "Shoulder#2" for the second instance on the same item.
std::string instanceLabel(const HandlerInstance& instance);

}  // namespace qm_cli
