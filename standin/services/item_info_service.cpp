// "LW Item Info 3" for the current host's scene.
#include "host/item_info.h"
#include "standin/handles.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

Host::Impl* host() { return countedHost(&ServiceCallCounts::itemInfo); }

HostItem HOST_CALL first(std::int32_t kind, HostItem item) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    const Scene& s = h->scene;
    // Only an object has bones: any other item, and an unknown one, answers none.
    if (kind == HOST_ITEM_BONE) return toHostItem(s.firstBone(fromHostItem(item)));
    if (kind < HOST_ITEM_OBJECT || kind > HOST_ITEM_CAMERA || item != nullptr) return nullptr;
    return toHostItem(s.firstOfKind(static_cast<ItemKind>(kind)));
}

HostItem HOST_CALL next(HostItem item) {
    Host::Impl* h = host();
    return h ? toHostItem(h->scene.nextOfKind(fromHostItem(item))) : nullptr;
}

HostItem HOST_CALL firstChild(HostItem parent) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    // A handle that is no item must not read as none, the top level; the scene answers none
    // for an unknown item.
    const ItemId p = fromHostItem(parent);
    if (parent != nullptr && p == kNone) return nullptr;
    return toHostItem(h->scene.firstChild(p));
}

HostItem HOST_CALL nextChild(HostItem parent, HostItem prev) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    const ItemId p = fromHostItem(parent);
    if (parent != nullptr && p == kNone) return nullptr;
    const ItemId previous = fromHostItem(prev);
    // An unknown previous item ends the walk rather than restarting it.
    if (prev != nullptr && previous == kNone) return nullptr;
    return toHostItem(h->scene.nextChild(p, previous));
}

HostItem HOST_CALL parent(HostItem item) {
    Host::Impl* h = host();
    return h ? toHostItem(h->scene.parent(fromHostItem(item))) : nullptr;
}

std::int32_t HOST_CALL type(HostItem item) {
    Host::Impl* h = host();
    const ItemId id = fromHostItem(item);
    if (h == nullptr || !h->scene.contains(id)) return -1;
    return static_cast<std::int32_t>(h->scene.kind(id));
}

const char* HOST_CALL name(HostItem item) {
    Host::Impl* h = host();
    const ItemId id = fromHostItem(item);
    if (h == nullptr || !h->scene.contains(id)) return nullptr;
    return h->scene.name(id).c_str();
}

void HOST_CALL param(HostItem item, std::int32_t code, double time, double out[3]) {
    Host::Impl* h = host();
    if (h == nullptr || out == nullptr) return;
    Vec3 v;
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

const HostItemInfo kItemInfoTable = {first, next, firstChild, nextChild, parent, type, name, param, chanGroup};

}  // namespace standin
