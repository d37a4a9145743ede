/*
 * Installs the plug-in's callbacks in the host's motion handler record, then keeps the lookup
 * function and the four services found through it in hostServices. Entries such as createInstance
 * and evaluateMotion read that global when the host calls them, so this activation has to come
 * first.
 */
#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/item_info.h"
#include "host/module_descriptor.h"
#include "host/motion_handler.h"
#include "instance/instance_lifecycle.h"
#include "instance/item_references.h"
#include "module/kept_services.h"
#include "module/module_entries.h"
#include "module/service_entries.h"
#include "services/service_lookup.h"

namespace qm {

int HOST_CALL activateHandler(std::int32_t version, HostGlobalFunc lookup, void* local, void* /*serverData*/) noexcept {
    // Checked before any write, so a refused version leaves both the record and hostServices as
    // they were.
    if (version != HOST_ACTIVATE_VERSION) return 1;

    // A null record or sub-table is skipped on its own; whatever is present still gets its
    // callbacks.
    if (auto* handler = static_cast<HostMotionHandler*>(local)) {
        if (HostInstanceFuncs* inst = handler->inst) {
            // inst->priv is the host's own word and stays as the host set it.
            inst->create = createInstance;
            inst->destroy = destroyInstance;
            inst->copy = copyInstance;
            inst->load = loadInstance;
            inst->save = saveInstance;
            inst->describe = describeInstance;
        }
        if (HostItemFuncs* item = handler->item) {
            item->useItems = useItems;
            item->changeID = changeItemIds;
        }
        handler->evaluate = evaluateMotion;
        handler->flags = motionFlags;
    }

    // Reached even when local is null. A repeated activation overwrites these five values, and the
    // result is 0 whatever the lookups return.
    hostServices.lookup = lookup;
    hostServices.items = lookUpService<HostItemInfo>(lookup, HOST_ITEM_INFO_NAME);
    hostServices.bones = lookUpService<HostBoneInfo>(lookup, HOST_BONE_INFO_NAME);
    hostServices.channels = lookUpService<HostChannelInfo>(lookup, HOST_CHANNEL_INFO_NAME);
    hostServices.envelopes = lookUpService<HostEnvelopeFuncs>(lookup, HOST_ENVELOPE_SERVICE_NAME);
    return 0;
}

}  // namespace qm
