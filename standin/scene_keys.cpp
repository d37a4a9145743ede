// Scene: keys of envelopes, their evaluation, and channel drivers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>

#include "standin/envelope_curve.h"
#include "standin/handles.h"
#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

// The slopes of the smooth span from k1 to k2 (k0 before it and k3 after it, or none).
void smoothSlopes(const KeyWeightTable& weights, const KeyEntry* k0, const KeyEntry& k1, const KeyEntry& k2,
                  const KeyEntry* k3, EnvelopeSpan& span) {
    if (!(k1.weighted || k2.weighted || (k0 != nullptr && k0->weighted) || (k3 != nullptr && k3->weighted))) {
        // Keys without weights, as most are: tension, continuity and bias are the zeros of KeyData.
        const KeyData d1{k1.time, k1.value}, d2{k2.time, k2.value};
        const KeyData d0 = k0 != nullptr ? KeyData{k0->time, k0->value} : KeyData{};
        const KeyData d3 = k3 != nullptr ? KeyData{k3->time, k3->value} : KeyData{};
        span.slopeOut = curve_detail::keySlope(k0 != nullptr ? &d0 : nullptr, d1, &d2, true);
        span.slopeIn = curve_detail::keySlope(&d1, d2, k3 != nullptr ? &d3 : nullptr, false);
        return;
    }
    const KeyData d1 = keyDataOf(k1, weights), d2 = keyDataOf(k2, weights);
    const KeyData d0 = k0 != nullptr ? keyDataOf(*k0, weights) : KeyData{};
    const KeyData d3 = k3 != nullptr ? keyDataOf(*k3, weights) : KeyData{};
    span.slopeOut = curve_detail::keySlope(k0 != nullptr ? &d0 : nullptr, d1, &d2, true);
    span.slopeIn = curve_detail::keySlope(&d1, d2, k3 != nullptr ? &d3 : nullptr, false);
}

// The span of keys sorted by time (`keys` an array or a KeyList) that holds `time`: count >= 2,
// time not NaN. `cursor` is the envelope's index of the key found last, kept up to date.
template <class Keys>
EnvelopeSpan spanAmong(const KeyWeightTable& weights, const Keys& keys, std::size_t count, std::uint32_t& cursor,
                       double time) {
    // The first key after time: frame after frame mostly the one after the key found last.
    std::size_t after = 0;
    const std::size_t last = cursor;
    if (last < count && !(time < keys[last].time) && (last + 1 == count || time < keys[last + 1].time)) {
        after = last + 1;
    } else {
        std::size_t low = 0, high = count;
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            if (time < keys[mid].time)
                high = mid;
            else
                low = mid + 1;
        }
        after = low;
    }
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    EnvelopeSpan span;
    span.kind = EnvelopeSpan::Kind::Hold;
    if (after == 0) {
        span.from = -kInfinity;
        span.to = keys[0].time;
        span.first = keys[0].value;
        return span;
    }
    cursor = static_cast<std::uint32_t>(after - 1);
    if (after == count) {
        span.from = keys[count - 1].time;
        span.to = kInfinity;
        span.first = keys[count - 1].value;
        return span;
    }
    const KeyEntry& k1 = keys[after - 1];
    const KeyEntry& k2 = keys[after];
    span.kind = EnvelopeSpan::Kind::Curve;
    span.from = k1.time;
    span.to = k2.time;
    span.first = k1.value;
    span.second = k2.value;
    span.length = k2.time - k1.time;
    span.shape = k2.shape();
    if (span.shape == KeyShape::Tcb) {
        const KeyEntry* k0 = after >= 2 ? &keys[after - 2] : nullptr;
        const KeyEntry* k3 = after + 1 < count ? &keys[after + 1] : nullptr;
        smoothSlopes(weights, k0, k1, k2, k3, span);
    }
    return span;
}

// The ids a thread took for itself in a turn of concurrent changes: next..last.
struct KeyIdBlock {
    std::uint64_t round = 0;
    KeyId next = 1;
    KeyId last = 0;
};
thread_local KeyIdBlock t_keyIds;
// Ids per block: one atomic step for many keys, so that the threads do not queue for every key.
constexpr KeyId kKeyIdBlock = 256;

// A KeyShape cast from a stored integer can hold a number that is none of the enumerators.
bool validShape(KeyShape shape) {
    return shape == KeyShape::Tcb || shape == KeyShape::Linear || shape == KeyShape::Stepped;
}

// The finite time matters most: a NaN time compares false with everything and would break the
// sorted order that every search relies on.
bool validKey(const KeyData& k) {
    return std::isfinite(k.time) && validShape(k.shape) && validWeight(k.tension) && validWeight(k.continuity) &&
           validWeight(k.bias);
}

}  // namespace

KeyId Scene::Impl::newKeyId() {
    if (!concurrentChanges) {
        const KeyId last = lastKeyId.load(std::memory_order_relaxed);
        if (last >= kMaxHandleId) return kNone;
        lastKeyId.store(last + 1, std::memory_order_relaxed);
        return last + 1;
    }
    KeyIdBlock& block = t_keyIds;
    if (block.round != concurrentRound || block.next > block.last) {
        const KeyId before = lastKeyId.fetch_add(kKeyIdBlock, std::memory_order_relaxed);
        if (before >= kMaxHandleId) return kNone;
        block = {concurrentRound, before + 1, std::min<KeyId>(before + kKeyIdBlock, kMaxHandleId)};
    }
    return block.next++;
}

double Scene::Impl::value(EnvelopeId id, double time) const {
    if (id >= lastRun.first && id < envelopeEnd && !lastRun.params) {
        // A made envelope of the last run, as the solver's inputs mostly are.
        const GroupEnvelope& made = groupEnvelopes[lastRun.ref + (id - lastRun.first)];
        return made.group != kNone ? valueOf(made.keys, nullptr, -1, time) : 0.0;
    }
    const EnvelopeRec env = envelope(id);
    if (!env.alive) return 0.0;
    if (env.paramSlot < 0) return valueOf(groupEnvelopes[env.ref].keys, nullptr, -1, time);
    // Only parameter channels keep a span, and only those of an item with keys have one.
    const std::uint32_t state = items[env.ref].channelState;
    if (state == kNone) return paramDefault(env.paramSlot);
    ChannelState& kept = channelStates[state];
    return valueOf(kept.channels[env.paramSlot], &kept.spans[env.paramSlot], env.paramSlot, time);
}

double Scene::Impl::valueOf(const EnvelopeKeys& env, EnvelopeSpan* kept, int paramSlot, double time) const {
    double out = 0.0;
    if (kept != nullptr && kept->valueAt(time, out)) return out;
    const KeyList& keys = env.keys;
    const std::size_t count = keys.size();
    // No key gives the default, one key holds at every time, NaN included.
    if (count == 0) return paramSlot >= 0 ? paramDefault(paramSlot) : 0.0;
    if (count == 1 || std::isnan(time)) return keys[0].value;
    const KeyEntry* array = keys.contiguous();
    const EnvelopeSpan span = array != nullptr ? spanAmong(keyWeights, array, count, env.cursor, time)
                                               : spanAmong(keyWeights, keys, count, env.cursor, time);
    span.valueAt(time, out);
    if (kept != nullptr) *kept = span;
    return out;
}

double Scene::Impl::channelValue(const ItemRec& rec, int slot, double time) const {
    const std::uint32_t bit = 1u << slot;
    if (rec.drivenMask & bit) {
        const auto found = drivers.find(driverKey(static_cast<ItemId>(&rec - items.data()), slot));
        if (found != drivers.end()) {
            const DriverRec& d = found->second;
            // A source that cannot be found yet counts as an envelope without keys (0).
            const EnvelopeId src = driverSource(d);
            const double v = src != kNone ? value(src, time) : 0.0;
            return d.driver.offset + d.driver.factor * v;
        }
    }
    // Most channels of a scene have no keys: their value needs no look at their envelope.
    if (!(rec.keyedMask & bit)) return paramDefault(slot);
    // An item with a keyed channel has its ChannelState, and a live item's parameter envelopes
    // are live.
    ChannelState& state = channelStates[rec.channelState];
    if (rec.steadyMask & bit) return state.steadyValues[slot];
    // Frame after frame the time mostly stays in the span kept: that answer needs no call.
    EnvelopeSpan& kept = state.spans[slot];
    if (double out = 0.0; kept.valueAt(time, out)) return out;
    return valueOf(state.channels[slot], &kept, slot, time);
}

// Fills all parameters in one pass. For an unknown id it returns false with every component zero,
// Scale included.
bool Scene::keyedParams(ItemId id, double time, Vec3 out[kParamCount]) const {
    const ItemRec* rec = impl_->item(id);
    for (int p = 0; p < kParamCount; ++p)
        out[p] = Vec3{};
    if (rec == nullptr) return false;
    // The channels without keys or a driver keep their default; only the others are evaluated.
    out[static_cast<int>(Param::Scale)] = Vec3{1.0, 1.0, 1.0};
    // Visits the set bits from the lowest up; live &= live - 1 clears the one just done. Bits 1
    // and 3 give slots 1 and 3, which are out[0][1] and out[1][0].
    for (unsigned live = rec->keyedMask | rec->drivenMask; live != 0; live &= live - 1) {
        const int slot = std::countr_zero(live);
        out[slot / 3][slot % 3] = impl_->channelValue(*rec, slot, time);
    }
    return true;
}

bool Scene::hasAnimatedChannels(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    return rec != nullptr && (rec->keyedMask | rec->drivenMask) != 0;
}

EnvelopeId Scene::Impl::driverSource(const DriverRec& rec) const {
    // The answer holds while no item, group or envelope has come, gone or been renamed.
    if (rec.cachedAt != structure || (rec.cached != kNone && !envelope(rec.cached).alive)) {
        rec.cached = resolvePath(rec.driver.source);
        rec.cachedAt = structure;
    }
    return rec.cached;
}

KeyId Scene::findKey(EnvelopeId id, double time) const {
    const EnvelopeKeys* env = impl_->keysOf(id);
    // No key has a time that is not a finite number.
    if (env == nullptr || env->keys.empty() || !std::isfinite(time)) return kNone;
    const KeyList& keys = env->keys;
    const std::size_t count = keys.size();
    const std::size_t last = env->cursor;
    std::size_t at = count;
    if (last < count && keys[last].time == time) {
        at = last;
    } else if (last + 1 < count && keys[last + 1].time == time) {
        at = last + 1;
    } else if (keys[count - 1].time < time) {
        // Past the last key: a scene run asks for each new frame before it adds the key.
        return kNone;
    } else {
        at = keys.find(time);
    }
    if (at == count) return kNone;
    env->cursor = static_cast<std::uint32_t>(at);
    return keys[at].id;
}

// Changes only the value of a key already at this time. A new key gets the KeyData defaults: Tcb
// with all weights zero.
KeyId Scene::createKey(EnvelopeId id, double time, double value) {
    KeyData key;
    key.time = time;
    key.value = value;
    const KeyId existing = findKey(id, time);
    if (existing != kNone) {
        setKeyValue(id, existing, value);
        return existing;
    }
    return createKey(id, key);
}

KeyId Scene::createKey(EnvelopeId id, const KeyData& key) {
    Impl& s = *impl_;
    const EnvelopeRec rec = s.envelope(id);
    if (!rec.alive || !validKey(key)) return kNone;
    EnvelopeKeys* env = &s.keysToChange(rec);
    KeyList& keys = env->keys;
    const std::size_t count = keys.size();
    // Keys mostly come after the last one.
    std::size_t at = count;
    bool exists = false;
    if (count > 0 && !(keys.back().time < key.time)) {
        at = keys.upperBound(key.time);
        exists = at > 0 && keys[at - 1].time == key.time;
        if (exists) --at;
    }
    KeyEntry* e = nullptr;
    if (exists) {
        // The key there keeps its id and its time (of either sign of zero).
        e = &keys[at];
    } else {
        const KeyId newId = s.newKeyId();
        if (newId == kNone) return kNone;
        // The new id is the largest: before another key, the ids no longer grow with the times.
        if (at != count) env->idsInOrder = false;
        e = &keys.insert(at);
        e->time = key.time;
        e->id = newId;
    }
    env->cursor = static_cast<std::uint32_t>(at);
    e->value = key.value;
    s.setShape(*e, key.shape, key.tension, key.continuity, key.bias);
    s.keysChanged(id);
    s.changed();
    return e->id;
}

void Scene::Impl::setShape(KeyEntry& key, KeyShape shape, double tension, double continuity, double bias) {
    key.shapeCode = static_cast<std::uint8_t>(shape);
    // -0 is a weight of its own to the bit, so only +0 counts as none.
    const bool weighted = std::bit_cast<std::uint64_t>(tension) != 0 || std::bit_cast<std::uint64_t>(continuity) != 0 ||
                          std::bit_cast<std::uint64_t>(bias) != 0;
    if (weighted)
        keyWeights[key.id] = {tension, continuity, bias};
    else
        dropWeights(key);
    key.weighted = weighted;
}

bool Scene::setKeyValue(EnvelopeId envelope, KeyId key, double value) {
    KeyEntry* e = impl_->key(envelope, key);
    if (e == nullptr) return false;
    e->value = value;
    impl_->keysChanged(envelope);
    impl_->changed();
    return true;
}

bool Scene::setKeyShape(EnvelopeId envelope, KeyId key, KeyShape shape, double tension, double continuity,
                        double bias) {
    KeyEntry* e = impl_->key(envelope, key);
    if (e == nullptr || !validShape(shape) || !validWeight(tension) || !validWeight(continuity) || !validWeight(bias)) {
        return false;
    }
    impl_->setShape(*e, shape, tension, continuity, bias);
    impl_->keysChanged(envelope);
    impl_->changed();
    return true;
}

bool Scene::destroyKey(EnvelopeId envelope, KeyId key) {
    std::size_t index = 0;
    EnvelopeKeys* env = impl_->keysHolding(envelope, key, index);
    if (env == nullptr) return false;
    impl_->dropWeights(env->keys[index]);
    env->keys.erase(index);
    impl_->keysChanged(envelope);
    impl_->changed();
    return true;
}

bool Scene::keyData(EnvelopeId envelope, KeyId key, KeyData& out) const {
    std::size_t index = 0;
    const EnvelopeKeys* env = impl_->keysHolding(envelope, key, index);
    if (env == nullptr) return false;
    out = impl_->keyData(env->keys[index]);
    return true;
}

KeyId Scene::nextKey(EnvelopeId envelope, KeyId previous) const {
    const EnvelopeKeys* env = impl_->keysOf(envelope);
    if (env == nullptr || env->keys.empty()) return kNone;
    if (previous == kNone) {
        env->cursor = 0;
        return env->keys[0].id;
    }
    std::size_t index = 0;
    if (impl_->keysHolding(envelope, previous, index) == nullptr || index + 1 >= env->keys.size()) return kNone;
    // The walk asks for this key next.
    env->cursor = static_cast<std::uint32_t>(index + 1);
    return env->keys[index + 1].id;
}

std::size_t Scene::keyCount(EnvelopeId envelope) const {
    const EnvelopeKeys* env = impl_->keysOf(envelope);
    return env ? env->keys.size() : 0;
}

std::vector<KeyData> Scene::keys(EnvelopeId envelope) const {
    std::vector<KeyData> out;
    const EnvelopeKeys* env = impl_->keysOf(envelope);
    if (env == nullptr) return out;
    out.reserve(env->keys.size());
    for (std::size_t i = 0; i < env->keys.size(); ++i)
        out.push_back(impl_->keyData(env->keys[i]));
    return out;
}

bool Scene::setKeys(EnvelopeId envelope, const std::vector<KeyData>& keys) {
    const EnvelopeRec env = impl_->envelope(envelope);
    if (!env.alive) return false;
    for (const KeyData& k : keys) {
        if (!validKey(k)) return false;
    }
    impl_->dropKeys(envelope);
    if (!keys.empty()) impl_->keysToChange(env).keys.reserve(keys.size());
    const auto earlier = [](const KeyData& a, const KeyData& b) { return a.time < b.time; };
    const auto notEarlier = [&](const KeyData& a, const KeyData& b) { return !earlier(a, b); };
    if (std::adjacent_find(keys.begin(), keys.end(), notEarlier) == keys.end()) {
        // Each after the last, as nearly every list comes (a file's always): in one pass.
        impl_->appendKeys(envelope, keys.data(), keys.size());
    } else if (std::is_sorted(keys.begin(), keys.end(), earlier)) {
        // Added in time order; keys at one time keep their order, so the last of them counts.
        for (const KeyData& k : keys)
            createKey(envelope, k);
    } else {
        std::vector<std::size_t> order(keys.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return earlier(keys[a], keys[b]); });
        for (const std::size_t i : order)
            createKey(envelope, keys[i]);
    }
    impl_->changed();
    return true;
}

void Scene::Impl::appendKeys(EnvelopeId id, const KeyData* added, std::size_t count) {
    // What createKey does for each of them, once for all: the same ids, cursor, masks and revision.
    EnvelopeKeys& env = keysToChange(envelopeRef(id));
    KeyList& keys = env.keys;
    std::size_t made = 0;
    for (; made < count && lastKeyId < kMaxHandleId; ++made) {
        const KeyData& k = added[made];
        KeyEntry& e = keys.insert(keys.size());
        e.time = k.time;
        e.value = k.value;
        e.id = ++lastKeyId;
        setShape(e, k.shape, k.tension, k.continuity, k.bias);
    }
    if (made == 0) return;
    env.cursor = static_cast<std::uint32_t>(keys.size() - 1);
    keysChanged(id);
    revision += made;
}

double Scene::envelopeValue(EnvelopeId envelope, double time) const { return impl_->value(envelope, time); }

// Puts a driver on a channel in place of any earlier one. The source need not exist yet; its path
// is resolved when the channel is evaluated.
bool Scene::setDriver(ItemId id, Param param, int component, const Driver& driver) {
    ItemRec* rec = impl_->item(id);
    const int p = static_cast<int>(param);
    if (rec == nullptr || p < 0 || p >= kParamCount || component < 0 || component > 2) return false;
    if (!std::isfinite(driver.offset) || !std::isfinite(driver.factor)) return false;
    Driver clean = driver;
    // Item names go through cleanName when they are stored, so the path has to be cleaned the same
    // way to match them.
    clean.source.item = cleanName(driver.source.item);
    clean.source.channel = cleanName(driver.source.channel);
    for (std::string& g : clean.source.groups)
        g = cleanName(g);
    // A path needs somewhere to start: an item, or a top-level group.
    if (clean.source.channel.empty() || (clean.source.item.empty() && clean.source.groups.empty())) return false;
    const int slot = p * 3 + component;
    DriverRec& d = impl_->drivers[driverKey(id, slot)];
    // A fresh record also discards the source cached for the driver that was there before.
    d = DriverRec{};
    d.driver = std::move(clean);
    // The bit and the map entry must change together: evaluation looks at the mask first and would
    // not see a driver without its bit.
    rec->drivenMask = static_cast<std::uint16_t>(rec->drivenMask | (1u << slot));
    impl_->changed();
    return true;
}

bool Scene::clearDriver(ItemId id, Param param, int component) {
    const Driver* d = driver(id, param, component);
    if (d == nullptr) return false;
    const int slot = static_cast<int>(param) * 3 + component;
    // Ends the life of what d points at, so d must not be used from here on.
    impl_->drivers.erase(driverKey(id, slot));
    ItemRec& rec = impl_->items[id];
    rec.drivenMask = static_cast<std::uint16_t>(rec.drivenMask & ~(1u << slot));
    impl_->changed();
    return true;
}

// The pointer leads into the stored driver and must not be kept beyond setDriver or clearDriver on
// that channel or the removal of the item.
const Driver* Scene::driver(ItemId id, Param param, int component) const {
    const ItemRec* rec = impl_->item(id);
    const int p = static_cast<int>(param);
    if (rec == nullptr || p < 0 || p >= kParamCount || component < 0 || component > 2) return nullptr;
    const int slot = p * 3 + component;
    if (!(rec->drivenMask & (1u << slot))) return nullptr;
    const auto found = impl_->drivers.find(driverKey(id, slot));
    return found == impl_->drivers.end() ? nullptr : &found->second.driver;
}

EnvelopeId Scene::driverSource(ItemId id, Param param, int component) const {
    if (driver(id, param, component) == nullptr) return kNone;
    const int slot = static_cast<int>(param) * 3 + component;
    // driver() has just found this entry, so at() cannot throw.
    return impl_->driverSource(impl_->drivers.at(driverKey(id, slot)));
}

}  // namespace standin
