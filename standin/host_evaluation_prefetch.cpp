// Host: cache hints for evaluate. With many rigs a frame's records no longer stay in the caches,
// and each rig's are found by following ids: instance, item, parent, envelope record, keys. Each
// step needs the one before, so a rig would wait for one miss after another. Instead, while one
// entry of the order runs, the host asks for the lines of the entries after it, one step each:
// the records three entries ahead, the spans of the items' keyed channels two ahead (from the
// item records asked for one entry before), and one ahead the keys of the channels whose span
// will not hold the time (from those spans). A hint changes nothing.
#include "standin/host_impl.h"

namespace standin {

namespace {

// How far up the hierarchy, and how many of its own channels, an entry's footprint reaches:
// enough for the rigs a scene holds, and a bounded cost for a deep chain or a large group.
constexpr std::size_t kFootprintItems = 8;
constexpr std::size_t kFootprintEnvelopes = 16;

}  // namespace

void Host::Impl::makeFootprints() const {
    footprintEnds.clear();
    footprintItems.clear();
    footprintEnvelopes.clear();
    footprintEnds.reserve(order.size());
    askedItems.assign(order.size(), {});
    for (const InstanceRec* rec : orderRecords) {
        ItemId up = rec->item;
        for (std::size_t n = 0; n < kFootprintItems && up != kNone; ++n, up = scene.parent(up))
            footprintItems.push_back(up);
        std::size_t envelopes = 0;
        const GroupId own = scene.itemGroup(rec->item);
        for (GroupId g = scene.nextGroup(own, kNone); g != kNone && envelopes < kFootprintEnvelopes;
             g = scene.nextGroup(own, g)) {
            for (EnvelopeId e = scene.nextEnvelope(g, kNone); e != kNone && envelopes < kFootprintEnvelopes;
                 e = scene.nextEnvelope(g, e), ++envelopes)
                footprintEnvelopes.push_back(e);
        }
        footprintEnds.push_back(
            {static_cast<std::uint32_t>(footprintItems.size()), static_cast<std::uint32_t>(footprintEnvelopes.size())});
    }
}

void Host::Impl::prefetchRecords(std::size_t at) const {
    __builtin_prefetch(orderRecords[at]);
    forEachFootprintItem(at, [&](ItemId item) { scene.prefetchItem(item); });
    forEachFootprintEnvelope(at, [&](EnvelopeId envelope) { scene.prefetchEnvelope(envelope); });
}

void Host::Impl::prefetchChannels(std::size_t at) const {
    forEachFootprintItem(at, [&](ItemId item) { scene.prefetchItemChannels(item); });
    forEachFootprintEnvelope(at, [&](EnvelopeId envelope) { scene.prefetchEnvelopeKeys(envelope); });
}

void Host::Impl::prefetchKeys(std::size_t at, double time) const {
    forEachFootprintItem(at, [&](ItemId item) { scene.prefetchItemKeys(item, time); });
}

}  // namespace standin
