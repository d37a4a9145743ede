// Scene: cache hints for an evaluation that reads many items' records one after another.
#include <bit>

#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

// The lines of an item's record that an evaluation reads: its first fields, which may straddle
// two lines since the records are not aligned.
void prefetchItemRecord(const ItemRec& rec) {
    __builtin_prefetch(&rec);
    __builtin_prefetch(reinterpret_cast<const char*>(&rec.keyedMask) + sizeof rec.keyedMask - 1);
}

}  // namespace

void Scene::prefetchItem(ItemId id) const {
    if (id != kNone && id < impl_->items.size()) prefetchItemRecord(impl_->items[id]);
}

void Scene::prefetchItemChannels(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr) return;
    for (unsigned keyed = rec->keyedMask; keyed != 0; keyed &= keyed - 1)
        __builtin_prefetch(&impl_->spans[rec->firstEnvelope + static_cast<EnvelopeId>(std::countr_zero(keyed))]);
}

void Scene::prefetchItemKeys(ItemId id, double time) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr) return;
    for (unsigned keyed = rec->keyedMask; keyed != 0; keyed &= keyed - 1) {
        const EnvelopeId envelope = rec->firstEnvelope + static_cast<EnvelopeId>(std::countr_zero(keyed));
        double value = 0.0;
        if (impl_->spans[envelope].valueAt(time, value)) continue;
        const EnvelopeRec& env = impl_->envelopes[envelope];
        if (env.keys.size() > 1) env.keys.prefetchFrom(env.cursor);
    }
}

void Scene::prefetchEnvelope(EnvelopeId id) const {
    if (id != kNone && id < impl_->envelopes.size()) __builtin_prefetch(&impl_->envelopes[id]);
}

void Scene::prefetchEnvelopeKeys(EnvelopeId id) const {
    const EnvelopeRec* env = impl_->envelope(id);
    if (env != nullptr && !env->keys.empty()) env->keys.prefetchFrom(env->cursor);
}

}  // namespace standin
