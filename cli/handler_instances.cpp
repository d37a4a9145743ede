/*
 * Finds the live instances of the handler in a scene and names them for reports. handlerInstances
 * walks the scene item by item, which lets it number the instances on each, and then sorts them
 * all into evaluation order; instanceLabel turns that number into a suffix.
 */
#include "cli/handler_instances.h"

#include <algorithm>
#include <map>

#include "cli/host_session.h"
#include "host/motion_handler.h"

namespace qm_cli {

std::vector<HandlerInstance> handlerInstances(const standin::Host& host) {
    std::vector<HandlerInstance> found;
    for (const standin::ItemId item : host.scene().items()) {
        // Only matching instances advance the index, so a dead one or another handler on the same
        // item leaves no gap in the numbers.
        int index = 0;
        for (const standin::InstanceId id : host.instancesOn(item)) {
            standin::InstanceInfo info;
            if (!host.instanceInfo(id, info) || !info.live) continue;
            if (info.className != HOST_MOTION_HANDLER_CLASS || info.serverName != kHandlerServer) continue;
            found.push_back({id, item, host.scene().name(item), index++});
        }
    }
    // Report them in the order the host evaluates them.
    std::map<standin::InstanceId, std::size_t> order;
    const std::vector<standin::InstanceId> evaluationOrder = host.instances();
    for (std::size_t i = 0; i < evaluationOrder.size(); ++i)
        order[evaluationOrder[i]] = i;
    std::stable_sort(found.begin(), found.end(),
                     [&](const HandlerInstance& a, const HandlerInstance& b) { return order[a.id] < order[b.id]; });
    return found;
}

std::string instanceLabel(const HandlerInstance& instance) {
    if (instance.indexOnItem == 0) return instance.itemName;
    return instance.itemName + "#" + std::to_string(instance.indexOnItem + 1);
}

}  // namespace qm_cli
