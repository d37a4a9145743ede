#include "cli/session/handler_instances.h"

#include <unordered_map>

#include "cli/session/host_session.h"
#include "host/motion_handler.h"

namespace qm_cli {

std::vector<HandlerInstance> handlerInstances(const standin::Host& host) {
    // One pass over the evaluation order, which keeps an item's instances together in the order
    // they were applied: asking each item of the scene for its instances would cost items ×
    // instances, which a scene of many rigs feels.
    std::vector<HandlerInstance> found;
    std::unordered_map<standin::ItemId, int> onItem;
    for (const standin::InstanceId id : host.instances()) {
        standin::InstanceInfo info;
        if (!host.instanceInfo(id, info) || !info.live) continue;
        if (info.className != HOST_MOTION_HANDLER_CLASS || info.serverName != kHandlerServer) continue;
        found.push_back({id, info.item, host.scene().name(info.item), onItem[info.item]++});
    }
    return found;
}

std::string instanceLabel(const HandlerInstance& instance) {
    if (instance.indexOnItem == 0) return instance.itemName;
    return instance.itemName + "#" + std::to_string(instance.indexOnItem + 1);
}

}  // namespace qm_cli
