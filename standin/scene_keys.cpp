// Scene: keys of envelopes, their evaluation, and channel drivers.
#include <cmath>
#include <iterator>

#include "standin/envelope_curve.h"
#include "standin/handles.h"
#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

KeyData toKeyData(double time, const KeyEntry& e) { return {time, e.value, e.shape, e.tension, e.continuity, e.bias}; }

bool validShape(KeyShape shape) {
    return shape == KeyShape::Tcb || shape == KeyShape::Linear || shape == KeyShape::Stepped;
}

bool validKey(const KeyData& k) {
    return std::isfinite(k.time) && validShape(k.shape) && validWeight(k.tension) && validWeight(k.continuity) &&
           validWeight(k.bias);
}

}  // namespace

double Scene::Impl::value(EnvelopeId id, double time) const {
    const EnvelopeRec* env = envelope(id);
    if (env == nullptr) return 0.0;
    if (!env->keys || env->keys->empty()) return env->defaultValue;
    const KeyMap& keys = *env->keys;
    if (std::isnan(time)) return keys.begin()->second.value;
    auto after = keys.upper_bound(time);
    if (after == keys.begin()) return after->second.value;
    if (after == keys.end()) return std::prev(after)->second.value;
    const auto before = std::prev(after);
    if (before->first == time) return before->second.value;
    const KeyData k1 = toKeyData(before->first, before->second);
    const KeyData k2 = toKeyData(after->first, after->second);
    KeyData k0, k3;
    const KeyData* p0 = nullptr;
    const KeyData* p3 = nullptr;
    if (before != keys.begin()) {
        const auto it = std::prev(before);
        k0 = toKeyData(it->first, it->second);
        p0 = &k0;
    }
    if (const auto it = std::next(after); it != keys.end()) {
        k3 = toKeyData(it->first, it->second);
        p3 = &k3;
    }
    return spanValue(p0, k1, k2, p3, time);
}

double Scene::Impl::channelValue(const ItemRec& rec, int slot, double time) const {
    if (rec.drivenMask & (1u << slot)) {
        const auto found = drivers.find(driverKey(static_cast<ItemId>(&rec - items.data()), slot));
        if (found != drivers.end()) {
            const DriverRec& d = found->second;
            // A source that cannot be found yet counts as an envelope without keys (0).
            const EnvelopeId src = driverSource(d);
            const double v = src != kNone ? value(src, time) : 0.0;
            return d.driver.offset + d.driver.factor * v;
        }
    }
    return value(rec.firstEnvelope + static_cast<EnvelopeId>(slot), time);
}

bool Scene::keyedParams(ItemId id, double time, Vec3 out[kParamCount]) const {
    const ItemRec* rec = impl_->item(id);
    for (int p = 0; p < kParamCount; ++p)
        out[p] = Vec3{};
    if (rec == nullptr) return false;
    for (int p = 0; p < kParamCount; ++p) {
        out[p] = Vec3{impl_->channelValue(*rec, p * 3, time), impl_->channelValue(*rec, p * 3 + 1, time),
                      impl_->channelValue(*rec, p * 3 + 2, time)};
    }
    return true;
}

EnvelopeId Scene::Impl::driverSource(const DriverRec& rec) const {
    // The answer holds while no item, group or envelope has come, gone or been renamed.
    if (rec.cachedAt != structure || (rec.cached != kNone && envelope(rec.cached) == nullptr)) {
        rec.cached = resolvePath(rec.driver.source);
        rec.cachedAt = structure;
    }
    return rec.cached;
}

KeyId Scene::findKey(EnvelopeId id, double time) const {
    const EnvelopeRec* env = impl_->envelope(id);
    // NaN would match any key under the map's ordering; no key has a time that is not finite.
    if (env == nullptr || !env->keys || !std::isfinite(time)) return kNone;
    const auto it = env->keys->find(time);
    return it == env->keys->end() ? kNone : it->second.id;
}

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
    EnvelopeRec* env = s.envelope(id);
    if (env == nullptr || !validKey(key)) return kNone;
    if (!env->keys) env->keys = std::make_unique<KeyMap>();
    auto [it, inserted] = env->keys->try_emplace(key.time);
    if (inserted) {
        if (s.keySlots.size() > kMaxHandleId) {
            env->keys->erase(it);
            return kNone;
        }
        it->second.id = static_cast<KeyId>(s.keySlots.size());
        s.keySlots.push_back({id, it});
    }
    KeyEntry& e = it->second;
    e.value = key.value;
    e.shape = key.shape;
    e.tension = key.tension;
    e.continuity = key.continuity;
    e.bias = key.bias;
    s.changed();
    return e.id;
}

bool Scene::setKeyValue(EnvelopeId envelope, KeyId key, double value) {
    KeyEntry* e = impl_->key(envelope, key);
    if (e == nullptr) return false;
    e->value = value;
    impl_->changed();
    return true;
}

bool Scene::setKeyShape(EnvelopeId envelope, KeyId key, KeyShape shape, double tension, double continuity,
                        double bias) {
    KeyEntry* e = impl_->key(envelope, key);
    if (e == nullptr || !validShape(shape) || !validWeight(tension) || !validWeight(continuity) || !validWeight(bias)) {
        return false;
    }
    e->shape = shape;
    e->tension = tension;
    e->continuity = continuity;
    e->bias = bias;
    impl_->changed();
    return true;
}

bool Scene::destroyKey(EnvelopeId envelope, KeyId key) {
    if (impl_->key(envelope, key) == nullptr) return false;
    KeySlot& slot = impl_->keySlots[key];
    impl_->envelopes[envelope].keys->erase(slot.it);
    slot.envelope = kNone;
    impl_->changed();
    return true;
}

bool Scene::keyData(EnvelopeId envelope, KeyId key, KeyData& out) const {
    if (impl_->key(envelope, key) == nullptr) return false;
    const KeySlot& slot = impl_->keySlots[key];
    out = toKeyData(slot.it->first, slot.it->second);
    return true;
}

KeyId Scene::nextKey(EnvelopeId envelope, KeyId previous) const {
    const EnvelopeRec* env = impl_->envelope(envelope);
    if (env == nullptr || !env->keys) return kNone;
    if (previous == kNone) return env->keys->empty() ? kNone : env->keys->begin()->second.id;
    if (impl_->key(envelope, previous) == nullptr) return kNone;
    auto it = std::next(impl_->keySlots[previous].it);
    return it == env->keys->end() ? kNone : it->second.id;
}

std::size_t Scene::keyCount(EnvelopeId envelope) const {
    const EnvelopeRec* env = impl_->envelope(envelope);
    return env && env->keys ? env->keys->size() : 0;
}

std::vector<KeyData> Scene::keys(EnvelopeId envelope) const {
    std::vector<KeyData> out;
    const EnvelopeRec* env = impl_->envelope(envelope);
    if (env == nullptr || !env->keys) return out;
    out.reserve(env->keys->size());
    for (const auto& [time, e] : *env->keys)
        out.push_back(toKeyData(time, e));
    return out;
}

bool Scene::setKeys(EnvelopeId envelope, const std::vector<KeyData>& keys) {
    EnvelopeRec* env = impl_->envelope(envelope);
    if (env == nullptr) return false;
    for (const KeyData& k : keys) {
        if (!validKey(k)) return false;
    }
    impl_->dropKeys(*env);
    for (const KeyData& k : keys)
        createKey(envelope, k);
    impl_->changed();
    return true;
}

double Scene::envelopeValue(EnvelopeId envelope, double time) const { return impl_->value(envelope, time); }

bool Scene::setDriver(ItemId id, Param param, int component, const Driver& driver) {
    ItemRec* rec = impl_->item(id);
    const int p = static_cast<int>(param);
    if (rec == nullptr || p < 0 || p >= kParamCount || component < 0 || component > 2) return false;
    if (!std::isfinite(driver.offset) || !std::isfinite(driver.factor)) return false;
    Driver clean = driver;
    clean.source.item = cleanName(driver.source.item);
    clean.source.channel = cleanName(driver.source.channel);
    for (std::string& g : clean.source.groups)
        g = cleanName(g);
    // A path needs somewhere to start: an item, or a top-level group.
    if (clean.source.channel.empty() || (clean.source.item.empty() && clean.source.groups.empty())) return false;
    const int slot = p * 3 + component;
    DriverRec& d = impl_->drivers[driverKey(id, slot)];
    d = DriverRec{};
    d.driver = std::move(clean);
    rec->drivenMask = static_cast<std::uint16_t>(rec->drivenMask | (1u << slot));
    impl_->changed();
    return true;
}

bool Scene::clearDriver(ItemId id, Param param, int component) {
    const Driver* d = driver(id, param, component);
    if (d == nullptr) return false;
    const int slot = static_cast<int>(param) * 3 + component;
    impl_->drivers.erase(driverKey(id, slot));
    ItemRec& rec = impl_->items[id];
    rec.drivenMask = static_cast<std::uint16_t>(rec.drivenMask & ~(1u << slot));
    impl_->changed();
    return true;
}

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
    return impl_->driverSource(impl_->drivers.at(driverKey(id, slot)));
}

}  // namespace standin
