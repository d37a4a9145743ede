// Calls into the host's service tables. A host may lack a service or leave an entry of its
// table empty; each call then answers as the host answers for an item, group or envelope it
// does not know (none, 0 or nothing), so no call ever goes through a null pointer.
#pragma once

#include <array>
#include <cstdint>

#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/host_types.h"
#include "host/item_info.h"

namespace qm {

// "LW Item Info 3"

inline HostItem queryFirstOfKind(const HostItemInfo* items, std::int32_t kind, HostItem item) noexcept {
    return items && items->first ? items->first(kind, item) : nullptr;
}
inline HostItem queryNext(const HostItemInfo* items, HostItem item) noexcept {
    return items && items->next ? items->next(item) : nullptr;
}
inline HostItem queryFirstChild(const HostItemInfo* items, HostItem parent) noexcept {
    return items && items->firstChild ? items->firstChild(parent) : nullptr;
}
inline HostItem queryNextChild(const HostItemInfo* items, HostItem parent, HostItem prev) noexcept {
    return items && items->nextChild ? items->nextChild(parent, prev) : nullptr;
}
inline HostItem queryParent(const HostItemInfo* items, HostItem item) noexcept {
    return items && items->parent ? items->parent(item) : nullptr;
}
inline std::int32_t queryKind(const HostItemInfo* items, HostItem item) noexcept {
    return items && items->type ? items->type(item) : -1;
}
inline const char* queryItemName(const HostItemInfo* items, HostItem item) noexcept {
    return items && items->name ? items->name(item) : nullptr;
}
// The parameter's triple at time (HOST_PARAM_*); zeros for whatever the host does not fill.
inline std::array<double, 3> queryParam(const HostItemInfo* items, HostItem item, std::int32_t code,
                                        double time) noexcept {
    std::array<double, 3> out{0.0, 0.0, 0.0};
    if (items && items->param) items->param(item, code, time, out.data());
    return out;
}
inline HostChanGroup queryItemChannelGroup(const HostItemInfo* items, HostItem item) noexcept {
    return items && items->chanGroup ? items->chanGroup(item) : nullptr;
}

// "LW Bone Info 3"

inline double queryRestLength(const HostBoneInfo* bones, HostItem bone) noexcept {
    return bones && bones->restLength ? bones->restLength(bone) : 0.0;
}

// "Channel Info 2"

inline HostChanGroup queryNextGroup(const HostChannelInfo* channels, HostChanGroup parent,
                                    HostChanGroup prev) noexcept {
    return channels && channels->nextGroup ? channels->nextGroup(parent, prev) : nullptr;
}
inline HostChannel queryNextChannel(const HostChannelInfo* channels, HostChanGroup group, HostChannel prev) noexcept {
    return channels && channels->nextChannel ? channels->nextChannel(group, prev) : nullptr;
}
inline const char* queryGroupName(const HostChannelInfo* channels, HostChanGroup group) noexcept {
    return channels && channels->groupName ? channels->groupName(group) : nullptr;
}
inline const char* queryChannelName(const HostChannelInfo* channels, HostChannel channel) noexcept {
    return channels && channels->channelName ? channels->channelName(channel) : nullptr;
}
inline HostEnvelope queryChannelEnvelope(const HostChannelInfo* channels, HostChannel channel) noexcept {
    return channels && channels->channelEnvelope ? channels->channelEnvelope(channel) : nullptr;
}
inline double queryEnvelopeValue(const HostChannelInfo* channels, HostEnvelope envelope, double time) noexcept {
    return channels && channels->envelopeValue ? channels->envelopeValue(envelope, time) : 0.0;
}

// "Animation Envelopes"

inline HostEnvelope createEnvelopeIn(const HostEnvelopeFuncs* envelopes, HostChanGroup group, const char* name,
                                     std::int32_t type) noexcept {
    return envelopes && envelopes->create ? envelopes->create(group, name, type) : nullptr;
}
inline HostChanGroup createGroupIn(const HostEnvelopeFuncs* envelopes, HostChanGroup parent,
                                   const char* name) noexcept {
    return envelopes && envelopes->createGroup ? envelopes->createGroup(parent, name) : nullptr;
}
inline void destroyGroupIn(const HostEnvelopeFuncs* envelopes, HostChanGroup group) noexcept {
    if (envelopes && envelopes->destroyGroup) envelopes->destroyGroup(group);
}
inline void saveEnvelope(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope,
                         const HostSaveState* state) noexcept {
    if (envelopes && envelopes->save) envelopes->save(envelope, state);
}
inline void loadEnvelope(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope,
                         const HostLoadState* state) noexcept {
    if (envelopes && envelopes->load) envelopes->load(envelope, state);
}
inline HostKey queryKeyAt(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope, double time) noexcept {
    return envelopes && envelopes->findKey ? envelopes->findKey(envelope, time) : nullptr;
}
inline void createKeyAt(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope, double time, double value) noexcept {
    if (envelopes && envelopes->createKey) envelopes->createKey(envelope, time, value);
}
inline void setKeyField(const HostEnvelopeFuncs* envelopes, HostEnvelope envelope, HostKey key, std::int32_t code,
                        double value) noexcept {
    if (envelopes && envelopes->keySet) envelopes->keySet(envelope, key, code, &value);
}

// Key writes at a time: the key there is set, or one is created; the service's entries are read
// once for a run of writes.
class KeyWrites {
public:
    explicit KeyWrites(const HostEnvelopeFuncs* envelopes) noexcept
        : findKey_(envelopes ? envelopes->findKey : nullptr),
          createKey_(envelopes ? envelopes->createKey : nullptr),
          keySet_(envelopes ? envelopes->keySet : nullptr) {}

    // Nothing for envelope none. The value is a key's single-precision value, widened; the
    // service's set entry is handed its address.
    void setOrCreate(HostEnvelope envelope, double time, double& value) const noexcept {
        if (envelope == nullptr) return;
        const HostKey key = findKey_ ? findKey_(envelope, time) : nullptr;
        if (key == nullptr) {
            if (createKey_) createKey_(envelope, time, value);
        } else if (keySet_) {
            keySet_(envelope, key, HOST_KEY_VALUE, &value);
        }
    }

private:
    decltype(HostEnvelopeFuncs::findKey) findKey_;
    decltype(HostEnvelopeFuncs::createKey) createKey_;
    decltype(HostEnvelopeFuncs::keySet) keySet_;
};

}  // namespace qm
