// The inside of Scene: flat tables indexed by id. Shared by the scene's own source files only.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/envelope_curve.h"
#include "standin/key_list.h"
#include "standin/scene.h"
#include "standin/speed/huge_page_allocator.h"
#include "standin/utf8.h"

namespace standin {

// The links of an item in one list of items kept in creation (id) order: its children, the
// top-level items, the items of a kind, the bones of an object or every live item. Each step of a
// walk along such a list is a read of the next id.
struct ItemLinks {
    ItemId prev = kNone, next = kNone;
};
struct ItemList {
    ItemId first = kNone, last = kNone;
};

struct ItemRec {
    // What an evaluation reads of every item comes first, in one cache line.
    bool alive = false;
    ItemKind kind = ItemKind::Object;
    ItemId parent = kNone;
    EnvelopeId firstEnvelope = kNone;  // the 15 parameter envelopes follow one another
    std::uint16_t drivenMask = 0;  // bit i: parameter channel i has a driver
    std::uint16_t keyedMask = 0;  // bit i: parameter channel i has keys
    // bit i: parameter channel i has exactly one key, whose value is in the item's ChannelState
    std::uint16_t steadyMask = 0;
    // Into Scene::Impl::channelStates, none until a parameter channel of the item gets keys.
    std::uint32_t channelState = kNone;
    GroupId group = kNone;
    ItemId owner = kNone;  // bones only
    double restLength = 0.0;
    ItemList children;
    ItemList bones;  // objects only
    ItemLinks sibling;  // among the parent's children, or the top-level items
    ItemLinks ofKind;  // among the scene's items of the same kind
    ItemLinks ofOwner;  // bones only: among the owner's bones
    ItemLinks live;  // among all live items
    std::string name;
};

// The value of parameter channel `slot` without keys: 1 for scale components, 0 otherwise.
inline double paramDefault(int slot) { return slot / 3 == static_cast<int>(Param::Scale) ? 1.0 : 0.0; }

struct GroupRec {
    bool alive = false;
    std::string name;  // unused for an item's own group, which takes the item's name
    ItemId item = kNone;
    GroupId parent = kNone;
    GroupId firstChild = kNone, lastChild = kNone, prev = kNone, next = kNone;
    EnvelopeId firstEnvelope = kNone, lastEnvelope = kNone;  // those made in it (GroupEnvelope)
};

// The keys of one envelope, and the index of the key found or evaluated last: frame after
// frame, the next answer is there or at the key after it.
struct EnvelopeKeys {
    mutable std::uint32_t cursor = 0;
    // Whether the keys' ids grow with their times, as they do while every key came after the
    // others (new keys take ever larger ids): then a key is found by its id in O(log n).
    bool idsInOrder = true;
    KeyList keys;
};

// 8 bytes for every envelope id: each item has fifteen parameter envelopes, and most of them
// never get a key, so what else an envelope has is kept elsewhere: a parameter envelope's keys in
// its item's ChannelState once the item has keys, an envelope made in a group in a GroupEnvelope.
struct EnvelopeRec {
    bool alive = false;
    std::int8_t paramSlot = -1;  // 0..14 for an item's parameter channel
    // The item of a parameter envelope; for another, its index in Scene::Impl::groupEnvelopes.
    std::uint32_t ref = kNone;
};
static_assert(sizeof(EnvelopeRec) == 8);

// An envelope made in a group. A group lists its items' parameter envelopes first (they are the
// item's, and follow one another by id), then those made in it, linked in order.
struct GroupEnvelope {
    GroupId group = kNone;
    EnvelopeId prev = kNone, next = kNone;
    std::string name;
    EnvelopeKeys keys;
};

// What the value of an item's parameter channel of two keys or more needs while the time stays
// where its last evaluation fell: frame after frame a time mostly stays between the same two keys,
// so the next evaluation reads this one line instead of the envelope's record and its keys. Kept
// in step with the keys by Impl::keysChanged. (A channel of one key is answered from its
// ChannelState's steady values.)
struct alignas(64) EnvelopeSpan {
    enum class Kind : std::uint8_t {
        Unknown,  // nothing kept: the next evaluation finds the span among the keys
        Hold,  // `first` for from <= time < to: before the first key or from the last one on
        Curve,  // between two keys, from <= time < to
    };
    double from = 0.0;
    double to = 0.0;
    double first = 0.0;  // the value at the span's first key
    double second = 0.0;  // and at its second
    double length = 0.0;  // to - from
    double slopeOut = 0.0;  // the smooth curve's slope leaving the first key
    double slopeIn = 0.0;  // and arriving at the second
    KeyShape shape = KeyShape::Tcb;  // the second key's, which the span takes
    Kind kind = Kind::Unknown;

    // The value at `time` when the span holds it, else false.
    bool valueAt(double time, double& out) const {
        // False for NaN, and for an Unknown span, whose bounds are both 0. A hold takes its end
        // as well: the first key's value at the first key, the last key's at an infinite time.
        const bool inside = kind == Kind::Hold ? from <= time && time <= to : from <= time && time < to;
        if (!inside) return false;
        if (kind == Kind::Hold || time == from || shape == KeyShape::Stepped) {
            out = first;
        } else {
            const double s = (time - from) / length;
            out = shape == KeyShape::Linear ? linearSpanValue(first, second, s)
                                            : smoothSpanValue(first, second, length, slopeOut, slopeIn, s);
        }
        return true;
    }
};
static_assert(sizeof(EnvelopeSpan) == 64);

// An item's parameter channels with keys and what evaluations keep of them, made when the first
// of them gets keys (most items of a large scene never have any, and pay nothing for it) and
// given up with the item.
struct ChannelState {
    EnvelopeSpan spans[kChannelsPerItem];
    // The value of each channel of one key (while the item's steadyMask has it): side by side, so
    // that the channels of an item that hold still take a line or two, not a span each.
    double steadyValues[kChannelsPerItem] = {};
    EnvelopeKeys channels[kChannelsPerItem];
};

// The tension, continuity and bias of a weighted key (any of them not +0).
struct KeyWeights {
    double tension = 0.0;
    double continuity = 0.0;
    double bias = 0.0;
};
using KeyWeightTable = std::unordered_map<KeyId, KeyWeights>;

inline KeyData keyDataOf(const KeyEntry& key, const KeyWeightTable& weights) {
    KeyData out{key.time, key.value, key.shape()};
    if (const auto found = key.weighted ? weights.find(key.id) : weights.end(); found != weights.end()) {
        out.tension = found->second.tension;
        out.continuity = found->second.continuity;
        out.bias = found->second.bias;
    }
    return out;
}

struct DriverRec {
    Driver driver;
    mutable EnvelopeId cached = kNone;
    mutable std::uint64_t cachedAt = 0;  // structure version of the cached answer; 0: none yet
};

// Structure revisions are drawn from one process-wide sequence, so that no two scenes (a scene
// replaced by a loaded one, say) ever share a value and a cache keyed by one cannot be fooled.
inline std::uint64_t nextStructureRevision() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

struct Scene::Impl {
    double fps = 30.0;
    std::int32_t firstFrame = 0;
    std::int32_t lastFrame = 60;
    std::optional<BakedSpan> bakedSpan;

    HugePageVector<ItemRec> items{1};
    std::vector<GroupRec> groups{1};
    HugePageVector<EnvelopeRec> envelopes{1};
    // By ItemRec::channelState; only parameter channels keep spans (other envelopes, such as a
    // handler's outputs written every frame, would only pay for them). States given up are
    // listed in freeChannelStates to be taken again.
    mutable HugePageVector<ChannelState> channelStates{1};
    std::vector<std::uint32_t> freeChannelStates;
    std::vector<GroupEnvelope> groupEnvelopes{1};
    // Ids are never used again. Atomic: while changes are concurrent, threads take blocks of ids
    // from it (newKeyId).
    std::atomic<KeyId> lastKeyId{kNone};
    KeyWeightTable keyWeights;  // by key id, for the weighted keys only

    ItemList liveItems;
    std::size_t liveCount = 0;
    ItemList topItems;
    ItemList itemsOfKind[4];
    GroupId firstTopGroup = kNone, lastTopGroup = kNone;  // top-level groups of no item

    std::unordered_map<std::uint64_t, DriverRec> drivers;
    std::vector<ItemId> selection;

    // Atomic: it is read while threads evaluating independent rigs write keys. While they do
    // (concurrentChanges), a change only marks `changedConcurrently`, which is written once and
    // then only read, so that the threads do not fight over one counter, and the revision grows
    // when they are done.
    std::atomic<std::uint64_t> revision{1};
    bool concurrentChanges = false;
    std::uint64_t concurrentRound = 0;  // which turn of concurrent changes, unique in the process
    std::atomic<bool> changedConcurrently{false};
    // Grows when names, the hierarchy or the set of items, groups, envelopes change.
    std::uint64_t structure = nextStructureRevision();
    std::function<void(const std::vector<ItemId>&)> removalObserver;

    const ItemRec* item(ItemId id) const {
        return id != kNone && id < items.size() && items[id].alive ? &items[id] : nullptr;
    }
    ItemRec* item(ItemId id) { return id != kNone && id < items.size() && items[id].alive ? &items[id] : nullptr; }
    // The walk of the hierarchy, each step one lookup of the item: Scene's queries, and the item
    // service's, inline.
    ItemId firstChildOf(ItemId parent) const {
        if (parent == kNone) return topItems.first;
        const ItemRec* rec = item(parent);
        return rec ? rec->children.first : kNone;
    }
    // Only a previous item that really is a child of parent continues the list (a live item's
    // parent is live, so an unknown parent continues nothing).
    ItemId nextChildOf(ItemId parent, ItemId previous) const {
        if (previous == kNone) return firstChildOf(parent);
        const ItemRec* prev = item(previous);
        return prev && prev->parent == parent ? prev->sibling.next : kNone;
    }
    // The next item of the same kind; for a bone, the next bone of its object while that lives.
    ItemId nextOfKindOf(ItemId id) const {
        const ItemRec* rec = item(id);
        if (rec == nullptr) return kNone;
        if (rec->kind != ItemKind::Bone) return rec->ofKind.next;
        return item(rec->owner) != nullptr ? rec->ofOwner.next : kNone;
    }
    ItemId firstBoneOf(ItemId object) const {
        const ItemRec* rec = item(object);
        return rec ? rec->bones.first : kNone;
    }
    ItemId parentOf(ItemId id) const {
        const ItemRec* rec = item(id);
        return rec ? rec->parent : kNone;
    }
    std::optional<ItemKind> kindOf(ItemId id) const {
        const ItemRec* rec = item(id);
        return rec ? std::optional<ItemKind>(rec->kind) : std::nullopt;
    }
    // The item's name as a C text, none for an unknown id.
    const char* nameTextOf(ItemId id) const {
        const ItemRec* rec = item(id);
        return rec ? rec->name.c_str() : nullptr;
    }
    const GroupRec* group(GroupId id) const {
        return id != kNone && id < groups.size() && groups[id].alive ? &groups[id] : nullptr;
    }
    GroupRec* group(GroupId id) {
        return id != kNone && id < groups.size() && groups[id].alive ? &groups[id] : nullptr;
    }
    const EnvelopeRec* envelope(EnvelopeId id) const {
        return id != kNone && id < envelopes.size() && envelopes[id].alive ? &envelopes[id] : nullptr;
    }
    EnvelopeRec* envelope(EnvelopeId id) {
        return id != kNone && id < envelopes.size() && envelopes[id].alive ? &envelopes[id] : nullptr;
    }
    // The keys of live envelope `rec`: for a parameter envelope of an item without keys, an empty
    // list that is never changed.
    const EnvelopeKeys& keysOf(const EnvelopeRec& rec) const {
        static const EnvelopeKeys none;
        if (rec.paramSlot < 0) return groupEnvelopes[rec.ref].keys;
        const std::uint32_t state = items[rec.ref].channelState;
        return state != kNone ? channelStates[state].channels[rec.paramSlot] : none;
    }
    // The same to change them, making the item's ChannelState first where it has none.
    EnvelopeKeys& keysToChange(const EnvelopeRec& rec);
    // The keys of envelope `id`, none when unknown.
    const EnvelopeKeys* keysOf(EnvelopeId id) const {
        const EnvelopeRec* rec = envelope(id);
        return rec != nullptr ? &keysOf(*rec) : nullptr;
    }
    GroupId groupOf(const EnvelopeRec& rec) const {
        return rec.paramSlot >= 0 ? items[rec.ref].group : groupEnvelopes[rec.ref].group;
    }
    // The envelope of live group `group` after `previous` (its first for none), or none.
    EnvelopeId nextInGroup(GroupId group, EnvelopeId previous) const;

    // The keys of envelope `env` when key `id` is one of them, with its index there; else none.
    const EnvelopeKeys* keysHolding(EnvelopeId env, KeyId id, std::size_t& index) const {
        if (id == kNone || env == kNone) return nullptr;
        const EnvelopeKeys* rec = keysOf(env);
        if (rec == nullptr) return nullptr;
        // A key is mostly asked for right after it was found, or walked to.
        const std::size_t last = rec->cursor;
        if (last < rec->keys.size() && rec->keys[last].id == id) {
            index = last;
            return rec;
        }
        index = rec->keys.findId(id, rec->idsInOrder);
        if (index == rec->keys.size()) return nullptr;
        rec->cursor = static_cast<std::uint32_t>(index);
        return rec;
    }
    EnvelopeKeys* keysHolding(EnvelopeId env, KeyId id, std::size_t& index) {
        // Keys that hold a key are an envelope's own (never the shared empty list), so they may change.
        return const_cast<EnvelopeKeys*>(std::as_const(*this).keysHolding(env, id, index));
    }
    KeyEntry* key(EnvelopeId env, KeyId id) {
        std::size_t index = 0;
        EnvelopeKeys* keys = keysHolding(env, id, index);
        return keys != nullptr ? &keys->keys[index] : nullptr;
    }

    // Puts `id` into `list` by id order through the links `member` of the records: at the end,
    // as a new item goes, in one step; further in, as an older item moved under a new parent,
    // past the newer items at the end.
    void linkItem(ItemList& list, ItemLinks ItemRec::*member, ItemId id);
    void unlinkItem(ItemList& list, ItemLinks ItemRec::*member, ItemId id);
    // The list of the item's siblings (the top-level items for an item without a parent).
    ItemList& siblingsOf(ItemId id) {
        const ItemId up = items[id].parent;
        return up != kNone ? items[up].children : topItems;
    }

    KeyData keyData(const KeyEntry& key) const { return keyDataOf(key, keyWeights); }
    // Sets the key's shape and weights; weights of all +0 are kept as none.
    void setShape(KeyEntry& key, KeyShape shape, double tension, double continuity, double bias);
    // Forgets the weights of a key that goes.
    void dropWeights(const KeyEntry& key) {
        if (key.weighted) keyWeights.erase(key.id);
    }

    // An id above every one handed out before, or none when they ran out. While changes are
    // concurrent, the ids of one thread grow and are above all those from before the turn: the
    // keys of an envelope, which one thread makes, keep ids that grow with their times.
    KeyId newKeyId();

    void changed() {
        if (concurrentChanges) {
            if (!changedConcurrently.load(std::memory_order_relaxed))
                changedConcurrently.store(true, std::memory_order_relaxed);
            return;
        }
        // Only one thread changes the scene now.
        revision.store(revision.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void restructured() {
        changed();
        structure = nextStructureRevision();
    }

    // A new live item at the top level with its group and parameter envelopes, listed among all
    // items and those of its kind; none when the ids ran out.
    ItemId newItem(ItemKind kind, const std::string& name);
    GroupId newGroup(GroupId parent, const std::string& name, ItemId owner);
    EnvelopeId newEnvelope(GroupId group, const std::string& name, std::int8_t slot);
    // Gives up the item's ChannelState, if it has one.
    void dropChannelState(ItemRec& rec);
    void dropEnvelope(EnvelopeId id);
    void dropGroup(GroupId id);  // with everything inside
    void dropKeys(EnvelopeId id);
    // Puts `count` valid keys, their times growing, after the last of live envelope `id`'s, as
    // that many createKey calls would, until the key ids run out.
    void appendKeys(EnvelopeId id, const KeyData* added, std::size_t count);
    // Keeps the envelope's span, its item's masks and its steady value in step after its keys, or
    // a key's value or shape, changed.
    void keysChanged(EnvelopeId id);
    double value(EnvelopeId id, double time) const;
    // The value of the keys `env` of an envelope of parameter slot `paramSlot` (-1: another
    // envelope), from the span `kept` when that holds the time (kept none: one that keeps none).
    double valueOf(const EnvelopeKeys& env, EnvelopeSpan* kept, int paramSlot, double time) const;
    double channelValue(const ItemRec& rec, int slot, double time) const;
    EnvelopeId driverSource(const DriverRec& rec) const;
    EnvelopeId resolvePath(const ChannelPath& path) const;
    const std::string& envelopeNameOf(EnvelopeId id) const;
};

// Names are C texts to the plug-in: they end at a NUL. They are kept as valid UTF-8 (bytes that
// are not are read as Latin-1), so they save as given, and cut at a character boundary to the
// kMaxNameBytes a file holds.
inline std::string cleanName(const std::string& name) {
    // Reading never shortens the text, so bytes past kMaxNameBytes + 3 (room for the last
    // sequence that starts within the limit) cannot end up in the name.
    const std::string_view text(name.data(), std::min({name.find('\0'), name.size(), kMaxNameBytes + 3}));
    return cutUtf8(toValidUtf8(text), kMaxNameBytes);
}

inline bool validWeight(double w) { return w >= -1.0 && w <= 1.0; }

inline std::uint64_t driverKey(ItemId item, int slot) {
    return (static_cast<std::uint64_t>(item) << 4) | static_cast<std::uint64_t>(slot);
}

}  // namespace standin
