// "Channel Info 2" for the current host's scene. Every envelope is the envelope of one channel;
// channel and envelope handles carry the same id under different tags.
#include "host/channel_info.h"
#include "standin/handles.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

// Adds the call to the channelInfo counter before anything else, so a call that is then refused
// for a bad handle still counts. Null means there is no current host.
Host::Impl* host() { return countedHost(&ServiceCallCounts::channelInfo); }

HostChanGroup HOST_CALL nextGroup(HostChanGroup parent, HostChanGroup prev) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    const GroupId p = fromHostGroup(parent);
    const GroupId previous = fromHostGroup(prev);
    // Only a handle that is not null and still decodes to kNone is refused; a null parent or prev
    // goes on to the scene.
    if ((parent != nullptr && p == kNone) || (prev != nullptr && previous == kNone)) return nullptr;
    return toHostGroup(h->scene.nextGroup(p, previous));
}

HostChannel HOST_CALL nextChannel(HostChanGroup group, HostChannel prev) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    const EnvelopeId previous = fromHostChannel(prev);
    // Without this test a prev that does not decode would reach the scene as kNone, as if no
    // previous channel had been named.
    if (prev != nullptr && previous == kNone) return nullptr;
    return toHostChannel(h->scene.nextEnvelope(fromHostGroup(group), previous));
}

const char* HOST_CALL groupName(HostChanGroup group) {
    Host::Impl* h = host();
    const GroupId id = fromHostGroup(group);
    if (h == nullptr || !h->scene.containsGroup(id)) return nullptr;
    // The caller gets a pointer to the string's own characters, not a copy to free.
    return h->scene.groupName(id).c_str();
}

const char* HOST_CALL channelName(HostChannel channel) {
    Host::Impl* h = host();
    const EnvelopeId id = fromHostChannel(channel);
    if (h == nullptr || !h->scene.containsEnvelope(id)) return nullptr;
    return h->scene.envelopeName(id).c_str();
}

HostEnvelope HOST_CALL channelEnvelope(HostChannel channel) {
    Host::Impl* h = host();
    const EnvelopeId id = fromHostChannel(channel);
    if (h == nullptr || !h->scene.containsEnvelope(id)) return nullptr;
    return toHostEnvelope(id);
}

double HOST_CALL envelopeValue(HostEnvelope envelope, double time) {
    Host::Impl* h = host();
    // The 0.0 here covers only a missing host; an envelope the scene does not hold is left for the
    // scene to answer.
    return h ? h->scene.envelopeValue(fromHostEnvelope(envelope), time) : 0.0;
}

}  // namespace

// Filled by position, so the order must follow the fields of HostChannelInfo.
const HostChannelInfo kChannelInfoTable = {nextGroup,   nextChannel,     groupName,
                                           channelName, channelEnvelope, envelopeValue};

}  // namespace standin
