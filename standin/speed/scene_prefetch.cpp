// Scene: the cache hints that Host::evaluate's hints (evaluation_hints.h) ask for, an item's or
// an envelope's records and keys at a time. They read the scene and change nothing.
#include <bit>

#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

// The line of an item's record, which an evaluation reads whole (records are aligned and share
// no line with another's halves).
void prefetchItemRecord(const ItemRec& rec) { __builtin_prefetch(&rec); }

}  // namespace

void Scene::prefetchItem(ItemId id) const {
    if (id != kNone && id < impl_->items.size()) prefetchItemRecord(impl_->items[id]);
}

void Scene::prefetchItemChannels(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr) return;
    if (rec->channelState == kNone) return;
    const ChannelState& state = impl_->channelStates[rec->channelState];
    for (unsigned moving = rec->keyedMask & ~rec->steadyMask; moving != 0; moving &= moving - 1)
        __builtin_prefetch(&state.spans[std::countr_zero(moving)]);
    // The channels of one key each: their values lie side by side, in a line or two.
    if (const unsigned steady = rec->steadyMask; steady != 0) {
        const double* values = state.steadyValues;
        __builtin_prefetch(values + std::countr_zero(steady));
        __builtin_prefetch(values + (std::bit_width(steady) - 1));
    }
}

void Scene::prefetchItemKeys(ItemId id, double time) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr || rec->channelState == kNone) return;
    const ChannelState& state = impl_->channelStates[rec->channelState];
    for (unsigned moving = rec->keyedMask & ~rec->steadyMask; moving != 0; moving &= moving - 1) {
        const int slot = std::countr_zero(moving);
        double value = 0.0;
        if (state.spans[slot].valueAt(time, value)) continue;
        const EnvelopeKeys& env = state.channels[slot];
        if (env.keys.size() > 1) env.keys.prefetchFrom(env.cursor);
    }
}

void Scene::prefetchEnvelope(EnvelopeId id) const {
    // An envelope id has no record: what it stands for is its item's record or its own, which
    // is not read here to see whether it is alive.
    const EnvelopeRec rec = impl_->envelopeRef(id);
    if (rec.ref == kNone) return;
    if (rec.paramSlot >= 0)
        prefetchItemRecord(impl_->items[rec.ref]);
    else
        __builtin_prefetch(&impl_->groupEnvelopes[rec.ref]);
}

void Scene::prefetchEnvelopeKeys(EnvelopeId id) const {
    const EnvelopeKeys* env = impl_->keysOf(id);
    if (env != nullptr && !env->keys.empty()) env->keys.prefetchFrom(env->cursor);
}

}  // namespace standin
