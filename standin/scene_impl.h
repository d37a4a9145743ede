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
#include "standin/handles.h"
#include "standin/key_list.h"
#include "standin/scene.h"
#include "standin/speed/huge_page_allocator.h"
#include "standin/utf8.h"

namespace standin {

// The first and last item of a list of items kept in creation (id) order: the top-level items
// or the items of a kind.
struct ItemList {
    ItemId first = kNone, last = kNone;
};

// What the plug-in's walks of the hierarchy and an evaluation read of every item, two records to
// a cache line. The lists walked (an item's children, the top-level items, an object's bones) are
// links in id order, so each step of a walk is one read. The rest of an item is in ItemMore, and
// its name in Scene::Impl::names.
struct alignas(32) ItemRec {
    ItemKind kind = ItemKind::Object;
    bool alive = false;
    std::uint16_t drivenMask = 0;  // bit i: parameter channel i has a driver
    std::uint16_t keyedMask = 0;  // bit i: parameter channel i has keys
    // bit i: parameter channel i has exactly one key, whose value is in the item's ChannelState
    std::uint16_t steadyMask = 0;
    ItemId parent = kNone;
    ItemId firstChild = kNone;
    ItemId nextSibling = kNone;  // among the parent's children, or the top-level items
    ItemId boneLink = kNone;  // an object's first bone; a bone's next among its owner's bones
    // Into Scene::Impl::channelStates, none until a parameter channel of the item gets keys.
    std::uint32_t channelState = kNone;
};
static_assert(sizeof(ItemRec) == 32);

// The rest of an item: the links back that changes of the lists need, and what only a few
// queries ask.
struct ItemMore {
    ItemId prevSibling = kNone;
    ItemId lastChild = kNone;
    ItemId owner = kNone;  // bones only
    ItemId boneBack = kNone;  // an object's last bone; a bone's previous among its owner's bones
    GroupId group = kNone;
    EnvelopeId firstEnvelope = kNone;  // the 15 parameter envelopes follow one another
    // An item other than a bone is listed among the scene's items of its kind; a bone is listed
    // among its owner's bones instead, and keeps its rest length here.
    struct KindLinks {
        ItemId prev, next;
    };
    union {
        KindLinks ofKind = {kNone, kNone};
        double restLength;
    };
};
static_assert(sizeof(ItemMore) == 32);

// The items' names by id, in blocks that are never moved: the text of a name (inside its string
// when it is short) stays where it is while items are added.
class ItemNames {
public:
    std::string& operator[](ItemId id) { return blocks_[id >> kShift]->names[id & kMask]; }
    const std::string& operator[](ItemId id) const { return blocks_[id >> kShift]->names[id & kMask]; }
    // Room for the names of ids below count.
    void cover(std::size_t count) {
        while (blocks_.size() << kShift < count)
            blocks_.push_back(std::make_unique<Block>());
    }

private:
    static constexpr unsigned kShift = 10;
    static constexpr std::size_t kBlockNames = std::size_t{1} << kShift;
    static constexpr ItemId kMask = kBlockNames - 1;
    // Aligned, so that no name's string (and the text of a short one) straddles two cache lines.
    struct alignas(64) Block {
        std::string names[kBlockNames];
    };
    std::vector<std::unique_ptr<Block>> blocks_;
};

// Envelope ids come in runs: an item's fifteen parameter envelopes take fifteen ids in a row, and
// the next item's follow; envelopes made in groups take one each, in the order of
// Scene::Impl::groupEnvelopes. A run maps its ids to those items or those envelopes, so an
// envelope id has no record of its own (most of a large scene's envelopes are parameter
// envelopes that never get a key).
struct EnvelopeRun {
    EnvelopeId first = kNone;  // the run holds the ids from here to the next run's first
    std::uint32_t ref = kNone;  // the item of `first`, or its index in groupEnvelopes
    bool params = false;
};

// What an envelope id stands for.
struct EnvelopeRec {
    bool alive = false;
    std::int8_t paramSlot = -1;  // 0..14 for an item's parameter channel
    // The item of a parameter envelope; for another, its index in Scene::Impl::groupEnvelopes.
    std::uint32_t ref = kNone;
};

// The value of parameter channel `slot` without keys: 1 for scale components, 0 otherwise.
inline double paramDefault(int slot) { return slot / 3 == static_cast<int>(Param::Scale) ? 1.0 : 0.0; }

// A group made by createGroup, or an item's own group once a group or an envelope is made in it
// (until then it has no record: Scene::Impl::groupSlots).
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

// An envelope made in a group. A group lists its items' parameter envelopes first (they are the
// item's, and follow one another by id), then those made in it, linked in order.
struct GroupEnvelope {
    GroupId group = kNone;  // none once the envelope is gone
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
    HugePageVector<ItemMore> itemMore{1};
    ItemNames names;
    // By GroupId: none for a group that is gone, kItemGroup | item for an item's own group
    // without a record, else the group's index in groupRecs.
    HugePageVector<std::uint32_t> groupSlots{1};
    static constexpr std::uint32_t kItemGroup = 0x80000000u;
    static_assert(kMaxHandleId < kItemGroup);
    std::vector<GroupRec> groupRecs{1};
    std::vector<EnvelopeRun> envelopeRuns;
    EnvelopeRun lastRun;  // envelopeRuns.back(), kept beside it
    EnvelopeId envelopeEnd = 1;  // the id the next envelope takes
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

    std::size_t liveCount = 0;
    ItemList topItems;
    ItemList itemsOfKind[3];  // objects, lights and cameras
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
    // The first live item at or after `id`, or none: the live items in creation order.
    ItemId liveFrom(ItemId id) const {
        for (; id < items.size(); ++id) {
            if (items[id].alive) return id;
        }
        return kNone;
    }
    // The walk of the hierarchy, each step one lookup of the item: Scene's queries, and the item
    // service's, inline.
    ItemId firstChildOf(ItemId parent) const {
        if (parent == kNone) return topItems.first;
        const ItemRec* rec = item(parent);
        return rec ? rec->firstChild : kNone;
    }
    // Only a previous item that really is a child of parent continues the list (a live item's
    // parent is live, so an unknown parent continues nothing).
    ItemId nextChildOf(ItemId parent, ItemId previous) const {
        if (previous == kNone) return firstChildOf(parent);
        const ItemRec* prev = item(previous);
        return prev && prev->parent == parent ? prev->nextSibling : kNone;
    }
    // The next item of the same kind; for a bone, the next bone of its object (a live bone's
    // object is live: removing it removes the bones below it).
    ItemId nextOfKindOf(ItemId id) const {
        const ItemRec* rec = item(id);
        if (rec == nullptr) return kNone;
        return rec->kind != ItemKind::Bone ? itemMore[id].ofKind.next : rec->boneLink;
    }
    // A bone's link is to its object's next bone.
    ItemId firstBoneOf(ItemId object) const {
        const ItemRec* rec = item(object);
        return rec && rec->kind != ItemKind::Bone ? rec->boneLink : kNone;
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
    const char* nameTextOf(ItemId id) const { return item(id) != nullptr ? names[id].c_str() : nullptr; }

    bool groupAlive(GroupId id) const { return id != kNone && id < groupSlots.size() && groupSlots[id] != kNone; }
    // The record of live group `id`, none for an item's own group that has none.
    const GroupRec* groupRec(GroupId id) const {
        const std::uint32_t slot = groupSlots[id];
        return slot & kItemGroup ? nullptr : &groupRecs[slot];
    }
    // The item whose own group live group `id` is, or none.
    ItemId groupItem(GroupId id) const {
        const std::uint32_t slot = groupSlots[id];
        return slot & kItemGroup ? slot & ~kItemGroup : groupRecs[slot].item;
    }
    GroupId groupParentOf(GroupId id) const {
        const GroupRec* rec = groupRec(id);
        return rec != nullptr ? rec->parent : kNone;
    }
    // The record of live group `id` to change, made first for an item's own group.
    GroupRec& groupToChange(GroupId id);

    // What envelope `id` stands for; not alive when unknown or gone.
    EnvelopeRec envelope(EnvelopeId id) const {
        EnvelopeRec out = envelopeRef(id);
        if (out.ref == kNone) return out;
        out.alive = out.paramSlot >= 0 ? items[out.ref].alive : groupEnvelopes[out.ref].group != kNone;
        return out;
    }
    // The same without the look at its item or made envelope that tells whether it is alive:
    // its ref none when the id was never handed out.
    EnvelopeRec envelopeRef(EnvelopeId id) const {
        EnvelopeRec out;
        if (id - 1u >= envelopeEnd - 1u) return out;  // none, or never handed out
        // Envelopes are mostly asked for in the last run, where the newest ones are.
        const EnvelopeRun& run = id >= lastRun.first ? lastRun : runOf(id);
        const std::uint32_t offset = id - run.first;
        if (!run.params) {
            out.ref = run.ref + offset;
            return out;
        }
        out.ref = run.ref + offset / kChannelsPerItem;
        out.paramSlot = static_cast<std::int8_t>(offset % kChannelsPerItem);
        return out;
    }
    // The run of an id that was handed out.
    const EnvelopeRun& runOf(EnvelopeId id) const;
    // Takes the next envelope id for the parameter envelopes of `item` (slot 0 of them) or for
    // groupEnvelopes[index].
    EnvelopeId takeEnvelopeId(bool params, std::uint32_t ref) {
        const EnvelopeId id = envelopeEnd;
        envelopeEnd += params ? kChannelsPerItem : 1;
        // Items and made envelopes are numbered in step with the ids they take: a run goes on
        // while the ids go to one of the two.
        if (envelopeRuns.empty() || lastRun.params != params) {
            lastRun = {id, ref, params};
            envelopeRuns.push_back(lastRun);
        }
        return id;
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
        // The envelopes an evaluation keys are made ones, mostly of the last run.
        if (id >= lastRun.first && id < envelopeEnd && !lastRun.params) {
            const GroupEnvelope& made = groupEnvelopes[lastRun.ref + (id - lastRun.first)];
            return made.group != kNone ? &made.keys : nullptr;
        }
        const EnvelopeRec rec = envelope(id);
        return rec.alive ? &keysOf(rec) : nullptr;
    }
    GroupId groupOf(const EnvelopeRec& rec) const {
        return rec.paramSlot >= 0 ? itemMore[rec.ref].group : groupEnvelopes[rec.ref].group;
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

    // The lists of items kept in id order, and an item's links in one of them.
    enum class Links { Siblings, OfKind, Bones };
    ItemId& nextIn(Links links, ItemId id) {
        switch (links) {
            case Links::Siblings:
                return items[id].nextSibling;
            case Links::OfKind:
                return itemMore[id].ofKind.next;
            case Links::Bones:
                break;
        }
        return items[id].boneLink;
    }
    ItemId& prevIn(Links links, ItemId id) {
        switch (links) {
            case Links::Siblings:
                return itemMore[id].prevSibling;
            case Links::OfKind:
                return itemMore[id].ofKind.prev;
            case Links::Bones:
                break;
        }
        return itemMore[id].boneBack;
    }
    // Puts `id` into the list from `first` to `last` by id order: at the end, as a new item goes,
    // in one step; further in, as an older item moved under a new parent, past the newer items at
    // the end.
    void linkItem(ItemId& first, ItemId& last, Links links, ItemId id);
    void unlinkItem(ItemId& first, ItemId& last, Links links, ItemId id);
    // The item's siblings (the top-level items for an item without a parent), by their ends.
    std::pair<ItemId&, ItemId&> siblingsOf(ItemId id) {
        const ItemId up = items[id].parent;
        if (up == kNone) return {topItems.first, topItems.last};
        return {items[up].firstChild, itemMore[up].lastChild};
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
    // A new group made by createGroup.
    GroupId newGroup(GroupId parent, const std::string& name);
    EnvelopeId newEnvelope(GroupId group, const std::string& name);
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
    void keysChanged(EnvelopeId id) {
        // Only parameter envelopes keep anything of their keys; an evaluation keys made ones.
        if (id >= lastRun.first && !lastRun.params) return;
        paramKeysChanged(id);
    }
    void paramKeysChanged(EnvelopeId id);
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
