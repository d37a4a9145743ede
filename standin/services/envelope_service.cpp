// "Animation Envelopes" for the current host's scene.
#include "host/envelope_service.h"

#include <cmath>

#include "standin/data_states.h"
#include "standin/handles.h"
#include "standin/services/service_tables.h"

namespace standin {

namespace {

// Serves the envelope calls by turning opaque handles into scene ids and passing the work to the
// current host's scene. Queries go through host(), which counts the call; entries that edit
// envelopes, groups or keys go through changing(), which also raises laneChanges. Without a
// current host, an entry does nothing or returns null or 0. save and load move a whole envelope as
// one stream value.
Host::Impl* host() { return countedHost(&ServiceCallCounts::envelopes); }
Host::Impl* changing() { return changingHost(&ServiceCallCounts::envelopes); }

HostEnvelope HOST_CALL create(HostChanGroup group, const char* name, std::int32_t /*type*/) {
    Host::Impl* h = changing();
    if (h == nullptr || name == nullptr) return nullptr;
    // Every type is kept as a plain number envelope.
    return toHostEnvelope(h->scene.createEnvelope(fromHostGroup(group), name));
}

void HOST_CALL destroy(HostEnvelope envelope) {
    if (Host::Impl* h = changing()) h->scene.destroyEnvelope(fromHostEnvelope(envelope));
}

HostChanGroup HOST_CALL createGroup(HostChanGroup parent, const char* name) {
    Host::Impl* h = changing();
    if (h == nullptr || name == nullptr) return nullptr;
    const GroupId p = fromHostGroup(parent);
    // A non-null parent that resolves to no group is refused, because kNone would reach
    // createGroup just as a null parent does.
    if (parent != nullptr && p == kNone) return nullptr;
    return toHostGroup(h->scene.createGroup(p, name));
}

void HOST_CALL destroyGroup(HostChanGroup group) {
    if (Host::Impl* h = changing()) h->scene.destroyGroup(fromHostGroup(group));
}

std::int32_t HOST_CALL save(HostEnvelope envelope, const HostSaveState* state) {
    Host::Impl* h = host();
    DataStream* out = streamOf(state);
    if (h == nullptr || out == nullptr) return 0;
    // An unknown envelope is written as an empty one, so the stream keeps its shape.
    out->push_back(StreamValue::makeEnvelope(h->scene.keys(fromHostEnvelope(envelope))));
    return 1;
}

std::int32_t HOST_CALL load(HostEnvelope envelope, const HostLoadState* state) {
    Host::Impl* h = changing();
    StreamReader* reader = readerOf(state);
    if (h == nullptr || reader == nullptr || reader->values == nullptr) return 0;
    if (reader->next >= reader->values->size()) return 0;
    const StreamValue& v = (*reader->values)[reader->next];
    if (v.kind != StreamValue::Kind::Envelope) return 0;
    // The position moves only once the kind matches, so a refused load leaves the value in place.
    // The envelope handle is not checked: like save, load uses up exactly one value even for an
    // unknown envelope.
    ++reader->next;
    h->noteStoredKeys(fromHostEnvelope(envelope), v.keys);
    h->scene.setKeys(fromHostEnvelope(envelope), v.keys);
    return 1;
}

HostKey HOST_CALL findKey(HostEnvelope envelope, double time) {
    Host::Impl* h = host();
    return h ? toHostKey(h->scene.findKey(fromHostEnvelope(envelope), time)) : nullptr;
}

HostKey HOST_CALL nextKey(HostEnvelope envelope, HostKey prev) {
    Host::Impl* h = host();
    if (h == nullptr) return nullptr;
    const KeyId previous = fromHostKey(prev);
    // A null prev asks for the first key. A non-null one that resolves to no key ends the walk
    // here, since passing on kNone would start it again.
    if (prev != nullptr && previous == kNone) return nullptr;
    return toHostKey(h->scene.nextKey(fromHostEnvelope(envelope), previous));
}

HostKey HOST_CALL createKey(HostEnvelope envelope, double time, double value) {
    Host::Impl* h = changing();
    return h ? toHostKey(h->scene.createKey(fromHostEnvelope(envelope), time, value)) : nullptr;
}

void HOST_CALL destroyKey(HostEnvelope envelope, HostKey key) {
    if (Host::Impl* h = changing()) h->scene.destroyKey(fromHostEnvelope(envelope), fromHostKey(key));
}

std::int32_t HOST_CALL keySet(HostEnvelope envelope, HostKey key, std::int32_t code, void* value) {
    Host::Impl* h = changing();
    // Only the value can be set, and it is read as a double; HOST_KEY_TIME, which keyGet accepts,
    // returns 0 here.
    if (h == nullptr || value == nullptr || code != HOST_KEY_VALUE) return 0;
    return h->scene.setKeyValue(fromHostEnvelope(envelope), fromHostKey(key), *static_cast<const double*>(value)) ? 1
                                                                                                                  : 0;
}

std::int32_t HOST_CALL keyGet(HostEnvelope envelope, HostKey key, std::int32_t code, void* value) {
    Host::Impl* h = host();
    if (h == nullptr || value == nullptr || (code != HOST_KEY_VALUE && code != HOST_KEY_TIME)) return 0;
    // The key is read into a local first, so the caller's value stays untouched when the lookup
    // fails.
    KeyData data;
    if (!h->scene.keyData(fromHostEnvelope(envelope), fromHostKey(key), data)) return 0;
    *static_cast<double*>(value) = code == HOST_KEY_VALUE ? data.value : data.time;
    return 1;
}

}  // namespace

// Entries are matched to the struct's fields by position. keySet and keyGet share a signature, so
// swapping them would still compile.
const HostEnvelopeFuncs kEnvelopeTable = {create,  destroy, createGroup, destroyGroup, save,   load,
                                          findKey, nextKey, createKey,   destroyKey,   keySet, keyGet};

}  // namespace standin
