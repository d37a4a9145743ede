// Scene: the cache hints that Host::evaluate's hints (evaluation_hints.h) ask for, an item's or
// an envelope's records and keys at a time. They read the scene and change nothing.
#include <bit>

#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

// The lines of an item's record that an evaluation reads: its first fields, which may straddle
// two lines since the records are not aligned.
void prefetchItemRecord(const ItemRec& rec) {
    __builtin_prefetch(&rec);
    __builtin_prefetch(reinterpret_cast<const char*>(&rec.steadyMask) + sizeof rec.steadyMask - 1);
}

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
    if (id != kNone && id < impl_->envelopes.size()) __builtin_prefetch(&impl_->envelopes[id]);
}

void Scene::prefetchEnvelopeKeys(EnvelopeId id) const {
    const EnvelopeKeys* env = impl_->keysOf(id);
    if (env != nullptr && !env->keys.empty()) env->keys.prefetchFrom(env->cursor);
}

}  // namespace standin
