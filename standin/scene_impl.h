// The inside of Scene: flat tables indexed by id. Shared by the scene's own source files only.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "standin/envelope_curve.h"
#include "standin/key_list.h"
#include "standin/key_slot_table.h"
#include "standin/scene.h"
#include "standin/speed/huge_page_allocator.h"
#include "standin/utf8.h"

namespace standin {

struct ItemRec {
    // What an evaluation reads of every item comes first, in one cache line.
    bool alive = false;
    ItemKind kind = ItemKind::Object;
    ItemId parent = kNone;
    EnvelopeId firstEnvelope = kNone;  // the 15 parameter envelopes follow one another
    std::uint16_t drivenMask = 0;  // bit i: parameter channel i has a driver
    std::uint16_t keyedMask = 0;  // bit i: parameter channel i has keys
    // bit i: parameter channel i has exactly one key, whose value is in Impl::steadyValues
    std::uint16_t steadyMask = 0;
    GroupId group = kNone;
    ItemId owner = kNone;  // bones only
    double restLength = 0.0;
    std::string name;
    std::set<ItemId> children;
    std::set<ItemId> bones;  // objects only
};

// The value of parameter channel `slot` without keys: 1 for scale components, 0 otherwise.
inline double paramDefault(int slot) { return slot / 3 == static_cast<int>(Param::Scale) ? 1.0 : 0.0; }

struct GroupRec {
    bool alive = false;
    std::string name;  // unused for an item's own group, which takes the item's name
    ItemId item = kNone;
    GroupId parent = kNone;
    GroupId firstChild = kNone, lastChild = kNone, prev = kNone, next = kNone;
    EnvelopeId firstEnvelope = kNone, lastEnvelope = kNone;
};

// 64 bytes, one cache line: an evaluation reads one line per keyed envelope besides its keys.
struct alignas(64) EnvelopeRec {
    bool alive = false;
    std::int8_t paramSlot = -1;  // 0..14 for an item's parameter channel
    GroupId group = kNone;
    EnvelopeId prev = kNone, next = kNone;
    std::uint32_t nameIndex = 0;  // into Scene::Impl::envelopeNames for other envelopes
    // The index of the key found or evaluated last: frame after frame, the next answer is there
    // or at the key after it.
    mutable std::uint32_t cursor = 0;
    KeyList keys;
};
static_assert(sizeof(EnvelopeRec) == 64);

// What the value of an item's parameter channel of two keys or more needs while the time stays
// where its last evaluation fell: frame after frame a time mostly stays between the same two keys,
// so the next evaluation reads this one line instead of the envelope's record and its keys. Kept
// in step with the keys by Impl::keysChanged. (A channel of one key is answered from
// Impl::steadyValues.)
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
    // One per envelope; only those of parameter channels are ever kept (other envelopes, such as
    // a handler's outputs written every frame, would only pay for it).
    mutable HugePageVector<EnvelopeSpan> spans{1};
    // The value of each parameter channel of one key, by envelope (while its item's steadyMask has
    // the channel): an item's fifteen side by side, so that the channels of an item that hold
    // still take one line, not a span each.
    HugePageVector<double> steadyValues{1};
    std::vector<std::string> envelopeNames{1};
    KeySlotTable keySlots;

    std::set<ItemId> allItems;
    std::set<ItemId> topItems;
    std::set<ItemId> itemsOfKind[4];
    GroupId firstTopGroup = kNone, lastTopGroup = kNone;  // top-level groups of no item

    std::unordered_map<std::uint64_t, DriverRec> drivers;
    std::vector<ItemId> selection;

    // Atomic: it is read while threads evaluating independent rigs write keys. While they do
    // (concurrentChanges), a change only marks `changedConcurrently`, which is written once and
    // then only read, so that the threads do not fight over one counter, and the revision grows
    // when they are done.
    std::atomic<std::uint64_t> revision{1};
    bool concurrentChanges = false;
    std::atomic<bool> changedConcurrently{false};
    // Grows when names, the hierarchy or the set of items, groups, envelopes change.
    std::uint64_t structure = nextStructureRevision();
    std::function<void(const std::vector<ItemId>&)> removalObserver;

    const ItemRec* item(ItemId id) const {
        return id != kNone && id < items.size() && items[id].alive ? &items[id] : nullptr;
    }
    ItemRec* item(ItemId id) { return id != kNone && id < items.size() && items[id].alive ? &items[id] : nullptr; }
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
    // The index of the key in the envelope's keys when it belongs to the envelope, else none.
    bool keyIndex(EnvelopeId env, KeyId id, std::size_t& index) const {
        if (id == kNone || id >= keySlots.size() || env == kNone) return false;
        const KeySlot& slot = keySlots[id];
        const EnvelopeRec* rec = envelope(env);
        if (slot.envelope != env || rec == nullptr) return false;
        // A key is mostly asked for right after it was found, or walked to.
        const std::size_t last = rec->cursor;
        if (last < rec->keys.size() && rec->keys[last].id == id) {
            index = last;
            return true;
        }
        index = rec->keys.find(slot.time);
        if (index == rec->keys.size()) return false;
        rec->cursor = static_cast<std::uint32_t>(index);
        return true;
    }
    KeyEntry* key(EnvelopeId env, KeyId id) {
        std::size_t index = 0;
        return keyIndex(env, id, index) ? &envelopes[env].keys[index] : nullptr;
    }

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

    GroupId newGroup(GroupId parent, const std::string& name, ItemId owner);
    EnvelopeId newEnvelope(GroupId group, const std::string& name, std::int8_t slot, double def);
    void dropEnvelope(EnvelopeId id);
    void dropGroup(GroupId id);  // with everything inside
    void dropKeys(EnvelopeRec& env);
    // Keeps the envelope's span, its item's masks and its steady value in step after its keys, or
    // a key's value or shape, changed.
    void keysChanged(EnvelopeRec& env);
    double value(EnvelopeId id, double time) const;
    // The value of live envelope `id`, from its span when that holds the time.
    double valueOf(EnvelopeId id, double time) const;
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
