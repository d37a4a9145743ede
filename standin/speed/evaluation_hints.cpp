// The cache hints of Host::evaluate (evaluation_hints.h).
#include "standin/speed/evaluation_hints.h"

#include "standin/host_impl.h"

namespace standin {

namespace {

// How far up the hierarchy, and how many of its own channels, an entry's footprint reaches:
// enough for the rigs a scene holds, and a bounded cost for a deep chain or a large group.
constexpr std::size_t kFootprintItems = 8;
constexpr std::size_t kFootprintEnvelopes = 16;

}  // namespace

void EvaluationHints::make(const Scene& scene, const std::vector<const InstanceRec*>& order) {
    ends_.clear();
    items_.clear();
    envelopes_.clear();
    ends_.reserve(order.size());
    asked_.assign(order.size(), {});
    for (const InstanceRec* rec : order) {
        ItemId up = rec->item;
        // The item itself counts towards the limit, so at most seven ancestors follow it.
        for (std::size_t n = 0; n < kFootprintItems && up != kNone; ++n, up = scene.parent(up))
            items_.push_back(up);
        std::size_t envelopes = 0;
        const GroupId own = scene.itemGroup(rec->item);
        // One count runs across all subgroups: with ten envelopes in each of two, the first gives
        // ten and the second six.
        for (GroupId g = scene.nextGroup(own, kNone); g != kNone && envelopes < kFootprintEnvelopes;
             g = scene.nextGroup(own, g)) {
            for (EnvelopeId e = scene.nextEnvelope(g, kNone); e != kNone && envelopes < kFootprintEnvelopes;
                 e = scene.nextEnvelope(g, e), ++envelopes)
                envelopes_.push_back(e);
        }
        // Running totals, not sizes: entries with 3 and then 2 items store 3 and 5, and each range
        // starts where the one before ended.
        ends_.push_back({static_cast<std::uint32_t>(items_.size()), static_cast<std::uint32_t>(envelopes_.size())});
    }
}

void EvaluationHints::begin(const Scene& scene, const std::vector<const InstanceRec*>& order, std::uint64_t instances,
                            double time) {
    // Scene and order are kept by pointer, so both must outlive the evaluation.
    scene_ = &scene;
    order_ = &order;
    count_ = order.size();
    time_ = time;
    instancesAtStart_ = instances;
    structureAtStart_ = scene.structureRevision();
    // Covers what no earlier entry could ask for: entry 0 gets all three steps, entry 1 two and
    // entry 2 its records. ahead(0) then continues with records of 3, channels of 2 and keys of 1.
    for (std::size_t at = 0; at < 3 && at < count_; ++at) {
        prefetchRecords(at);
        if (at < 2) prefetchChannels(at);
        if (at < 1) prefetchKeys(at);
    }
}

void EvaluationHints::prefetchRecords(std::size_t at) const {
    __builtin_prefetch((*order_)[at]);
    forEachItem(at, [&](ItemId item) { scene_->prefetchItem(item); });
    forEachEnvelope(at, [&](EnvelopeId envelope) { scene_->prefetchEnvelope(envelope); });
}

void EvaluationHints::prefetchChannels(std::size_t at) const {
    forEachItem(at, [&](ItemId item) { scene_->prefetchItemChannels(item); });
    forEachEnvelope(at, [&](EnvelopeId envelope) { scene_->prefetchEnvelopeKeys(envelope); });
}

// Visits items only, as prefetchChannels has already asked for the envelopes' keys.
void EvaluationHints::prefetchKeys(std::size_t at) const {
    forEachItem(at, [&](ItemId item) { scene_->prefetchItemKeys(item, time_); });
}

}  // namespace standin
