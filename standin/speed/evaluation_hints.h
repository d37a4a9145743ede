// Cache hints for Host::evaluate over many rigs. A frame's records then no longer stay in the
// caches, and each rig's are found by following ids (instance, item, parent, envelope record,
// keys), so a rig would wait for one miss after another. While one entry of the evaluation order
// runs, the hints ask for the lines of the entries after it, one step each. A hint changes
// nothing. What they gain is in docs/standin.md, "Parts that exist for speed".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "standin/scene.h"

namespace standin {

struct InstanceRec;

class EvaluationHints {
public:
    // What each entry of the order is likely to read: the instance's item with its first
    // ancestors (the world walk) and the envelopes in the subgroups of the item's own group (where
    // a handler keeps its channels). Made with the order, so it holds while the order does.
    void make(const Scene& scene, const std::vector<const InstanceRec*>& order);
    // At the start of an evaluation at `time` of the order the hints were made with (`instances`:
    // the host's count of instance changes, which the order was made for): the first entries'
    // steps at once.
    void begin(const Scene& scene, const std::vector<const InstanceRec*>& order, std::uint64_t instances, double time);
    // While entry `at` runs: the records three entries ahead, the spans of the items' keyed
    // channels two ahead (from the item records asked for one entry before), and one ahead the
    // keys of the channels whose span will not hold the time (from those spans). The per-entry
    // calls are inline: they run for every rig of every frame.
    void ahead(std::size_t at, std::uint64_t instances) const {
        if (!orderStands(instances)) return;
        if (at + 3 < count_) prefetchRecords(at + 3);
        if (at + 2 < count_) prefetchChannels(at + 2);
        if (at + 1 < count_) prefetchKeys(at + 1);
    }
    // Around the call of entry `at`'s handler on `item`: the items whose world positions it asks
    // for (noteAsked) are hinted with the entry at the next frame.
    void asking(std::size_t at, ItemId item, std::uint64_t instances) {
        askingEntry_ = orderStands(instances) ? at : kNoEntry;
        askingItem_ = item;
    }
    void doneAsking() { askingEntry_ = kNoEntry; }
    void noteAsked(ItemId item) {
        if (askingEntry_ >= asked_.size() || item == askingItem_) return;
        for (ItemId& slot : asked_[askingEntry_]) {
            if (slot == item) return;
            if (slot == kNone) {
                slot = item;
                return;
            }
        }
    }

private:
    static constexpr std::size_t kAskedItems = 2;
    static constexpr std::size_t kNoEntry = ~std::size_t{0};
    struct FootprintEnd {
        std::uint32_t items = 0;
        std::uint32_t envelopes = 0;
    };

    // While no instance, item, group or envelope has come or gone since begin(): the kept order
    // and its footprints are then those the evaluation runs.
    bool orderStands(std::uint64_t instances) const {
        return instances == instancesAtStart_ && scene_->structureRevision() == structureAtStart_;
    }
    void prefetchRecords(std::size_t at) const;
    void prefetchChannels(std::size_t at) const;
    void prefetchKeys(std::size_t at) const;
    // The items of entry `at`'s footprint, then those its handlers asked for at the frame before.
    template <class Visit>
    void forEachItem(std::size_t at, Visit visit) const {
        for (std::uint32_t i = at == 0 ? 0 : ends_[at - 1].items; i < ends_[at].items; ++i)
            visit(items_[i]);
        for (const ItemId asked : asked_[at])
            visit(asked);
    }
    template <class Visit>
    void forEachEnvelope(std::size_t at, Visit visit) const {
        for (std::uint32_t i = at == 0 ? 0 : ends_[at - 1].envelopes; i < ends_[at].envelopes; ++i)
            visit(envelopes_[i]);
    }

    // Entry i's items are items_[ends_[i - 1].items, ends_[i].items), its envelopes likewise.
    std::vector<FootprintEnd> ends_;
    std::vector<ItemId> items_;
    std::vector<EnvelopeId> envelopes_;
    // The first other items whose world positions each entry's handlers asked for at the last
    // evaluation (a controller, which no hierarchy leads to).
    std::vector<std::array<ItemId, kAskedItems>> asked_;
    std::size_t askingEntry_ = kNoEntry;
    ItemId askingItem_ = kNone;  // the item of that entry, which its footprint holds already
    // The evaluation begun: its scene, its order and the counts the order stands by.
    const Scene* scene_ = nullptr;
    const std::vector<const InstanceRec*>* order_ = nullptr;
    std::size_t count_ = 0;
    double time_ = 0.0;
    std::uint64_t instancesAtStart_ = 0;
    std::uint64_t structureAtStart_ = 0;
};

}  // namespace standin
