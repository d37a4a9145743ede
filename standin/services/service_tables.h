// The C tables of the stand-in host's scene services. Their entries answer for the current host
// and count every call in its ServiceCallCounts.
#pragma once

#include <cstdint>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"
#include "standin/host.h"
#include "standin/host_impl.h"

namespace standin {

extern const HostItemInfo kItemInfoTable;
extern const HostBoneInfo kBoneInfoTable;
extern const HostChannelInfo kChannelInfoTable;
extern const HostEnvelopeFuncs kEnvelopeTable;
extern const HostInterfaceInfo kInterfaceInfoTable;

// Counts one call of the service whose counter is `field` and returns the current host, or none.
inline Host::Impl* countedHost(std::uint64_t ServiceCallCounts::*field) {
    // currentHostImpl() and its state(), with the thread's lane read once: every query pays for it.
    const LaneBinding lane = t_lane;
    Host::Impl* host = lane.host != nullptr ? lane.host : g_currentHostImpl;
    if (host == nullptr) return nullptr;
    ServiceCallCounts& counts = (lane.host != nullptr ? *lane.state : host->own).counts;
    ++counts.total;
    ++(counts.*field);
    return host;
}

// As countedHost, for the entries that change the scene: a lane's caches hear of it.
inline Host::Impl* changingHost(std::uint64_t ServiceCallCounts::*field) {
    Host::Impl* host = countedHost(field);
    if (host != nullptr) ++host->state().laneChanges;
    return host;
}

}  // namespace standin
