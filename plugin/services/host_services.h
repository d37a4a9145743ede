// The host's lookup function and the scene service tables kept by the handler's activation.
// The module keeps one (module/kept_services.h) and hands it to every layer below it.
#pragma once

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/host_types.h"
#include "host/item_info.h"

namespace qm {

struct HostServices {
    HostGlobalFunc lookup = nullptr;
    const HostItemInfo* items = nullptr;
    const HostBoneInfo* bones = nullptr;
    const HostChannelInfo* channels = nullptr;
    const HostEnvelopeFuncs* envelopes = nullptr;
};

}  // namespace qm
