// "LW Item Info 3" for the current host's scene. The hierarchy queries answer from the scene's
// tables, each with one lookup of the item asked about: the plug-in's name searches ask them for
// every item of a scene.
#include <optional>

#include "host/item_info.h"
#include "standin/handles.h"
#include "standin/scene_impl.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

// Counts the call under itemInfo and gives the current host, or null, to the entry that asked.
Host::Impl* host() { return countedHost(&ServiceCallCounts::itemInfo); }

HostItem HOST_CALL first(std::int32_t kind, HostItem item) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    const Scene& s = h->scene;
    // Only an object has bones: any other item, and an unknown one, answers none.
    if (kind == HOST_ITEM_BONE) return toHostItem(s.impl().firstBoneOf(fromHostItem(item)));
    if (kind < HOST_ITEM_OBJECT || kind > HOST_ITEM_CAMERA || item != nullptr) return nullptr;
    return toHostItem(s.firstOfKind(static_cast<ItemKind>(kind)));
}

HostItem HOST_CALL next(HostItem item) {
    Host::Impl* h = host();
    return h ? toHostItem(h->scene.impl().nextOfKindOf(fromHostItem(item))) : nullptr;
}

// A handle that is no item must not read as none, the top level: fromHostItemOrTop makes it an
// id the scene knows nothing of. An unknown previous item ends the walk rather than restarting it.
HostItem HOST_CALL firstChild(HostItem parent) {
    Host::Impl* h = host();
    return h ? toHostItem(h->scene.impl().firstChildOf(fromHostItemOrTop(parent))) : nullptr;
}

HostItem HOST_CALL nextChild(HostItem parent, HostItem prev) {
    Host::Impl* h = host();
    return h ? toHostItem(h->scene.impl().nextChildOf(fromHostItemOrTop(parent), fromHostItemOrTop(prev))) : nullptr;
}

HostItem HOST_CALL parent(HostItem item) {
    Host::Impl* h = host();
    return h ? toHostItem(h->scene.impl().parentOf(fromHostItem(item))) : nullptr;
}

std::int32_t HOST_CALL type(HostItem item) {
    Host::Impl* h = host();
    const std::optional<ItemKind> kind = h ? h->scene.impl().kindOf(fromHostItem(item)) : std::nullopt;
    return kind ? static_cast<std::int32_t>(*kind) : -1;
}

const char* HOST_CALL name(HostItem item) {
    Host::Impl* h = host();
    return h ? h->scene.impl().nameTextOf(fromHostItem(item)) : nullptr;
}

void HOST_CALL param(HostItem item, std::int32_t code, double time, double out[3]) {
    Host::Impl* h = host();
    if (h == nullptr || out == nullptr) return;
    Vec3 v;
    // The result is built in a local vector, so out keeps its former contents when the host has no
    // such parameter.
    if (!h->parameter(fromHostItem(item), code, time, v)) return;
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

HostChanGroup HOST_CALL chanGroup(HostItem item) {
    Host::Impl* h = host();
    return h ? toHostGroup(h->scene.itemGroup(fromHostItem(item))) : nullptr;
}

}  // namespace

// Filled by position in the order of the fields of HostItemInfo. next, firstChild and parent share
// one signature, so a mix-up among them would still compile.
const HostItemInfo kItemInfoTable = {first, next, firstChild, nextChild, parent, type, name, param, chanGroup};

}  // namespace standin
