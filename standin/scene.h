// The stand-in host's scene: items and their hierarchy, animated parameters, channel groups,
// envelopes with keys, channel drivers and the selection.
//
// Every query accepts none and unknown ids and answers none, 0, an empty text or defaults; every
// change refuses them and returns false or none. Items, groups and envelopes are listed in
// creation order everywhere (children, top-level items, bones of an object, items of a kind,
// subgroups, channels of a group). Nothing recurses along the item hierarchy, so hierarchies of
// any depth are safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "standin/scene_types.h"

namespace standin {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(Scene&&) noexcept;
    Scene& operator=(Scene&&) noexcept;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- timing -------------------------------------------------------------------------
    double fps() const;  // default 30
    bool setFps(double fps);  // finite and > 0
    std::int32_t firstFrame() const;  // default 0
    std::int32_t lastFrame() const;  // default 60
    bool setFrameRange(std::int32_t first, std::int32_t last);  // first <= last
    // The span of times a run baked, none by default; it changes nothing the scene evaluates.
    const std::optional<BakedSpan>& bakedSpan() const;
    // Refuses values that are no finite numbers, from after to and a spacing that is not positive.
    bool setBakedSpan(const std::optional<BakedSpan>& span);

    // ---- items --------------------------------------------------------------------------
    // A new object, light or camera (not a bone) at the top level, or under parent.
    ItemId createItem(ItemKind kind, const std::string& name, ItemId parent = kNone);
    // A new bone of the object owner, parented to owner (parent none) or to a bone of owner.
    ItemId createBone(ItemId owner, const std::string& name, ItemId parent = kNone, double restLength = 1.0);
    // Room for `count` more items made after this, with their groups and envelopes: tables
    // grown by doubling would hold up to twice what they keep.
    void reserveItems(std::size_t count);
    // Removes the item with all its descendants (an object's bones among them) and their
    // channel groups; the removal observer hears of the removed ids first-to-last.
    bool removeItem(ItemId item);
    // Moves the item under parent (none: to the top). Refused for cycles and for a bone whose
    // new parent is neither its owner nor a bone of its owner.
    bool setParent(ItemId item, ItemId parent);
    bool rename(ItemId item, const std::string& name);
    bool setRestLength(ItemId bone, double length);  // bones only, finite and >= 0

    bool contains(ItemId item) const;
    std::size_t itemCount() const;
    std::vector<ItemId> items() const;  // every item in creation order
    ItemKind kind(ItemId item) const;  // Object for unknown ids: check contains() first
    const std::string& name(ItemId item) const;
    ItemId parent(ItemId item) const;
    ItemId owner(ItemId bone) const;  // the bone's object; none for other items
    double restLength(ItemId bone) const;  // 0 for other items
    ItemId firstChild(ItemId parent) const;  // parent none: the first top-level item
    ItemId nextChild(ItemId parent, ItemId previous) const;
    std::vector<ItemId> children(ItemId parent) const;
    ItemId firstOfKind(ItemKind kind) const;  // for bones: the scene's first bone
    ItemId nextOfKind(ItemId item) const;  // for bones: the next bone of the same object
    ItemId firstBone(ItemId object) const;
    ItemId findItem(const std::string& name) const;  // the first item of that name, or none
    std::size_t depth(ItemId item) const;  // 0 at the top level

    // ---- parameters ---------------------------------------------------------------------
    // The envelope of a parameter component (component 0..2), or none.
    EnvelopeId paramEnvelope(ItemId item, Param param, int component) const;
    // The item's keyed value of a parameter at time: its envelopes, or its drivers where set.
    Vec3 keyedParam(ItemId item, Param param, double time) const;
    // All five parameters at once, in the order of Param; false (and zeros) for no item.
    bool keyedParams(ItemId item, double time, Vec3 out[kParamCount]) const;
    // Whether any parameter channel of the item has keys or a driver; without, its keyed motion
    // is the same at every time.
    bool hasAnimatedChannels(ItemId item) const;
    // Keys the three components at time (creating or replacing the keys there).
    bool setParam(ItemId item, Param param, const Vec3& value, double time = 0.0);

    // ---- channel groups and envelopes ---------------------------------------------------
    GroupId itemGroup(ItemId item) const;  // the item's own group (named like the item)
    ItemId groupItem(GroupId group) const;  // the item whose own group this is, or none
    // New group inside parent (none: at the top level). The name is copied. None when parent
    // is unknown or the group would nest deeper than kMaxGroupDepth.
    GroupId createGroup(GroupId parent, const std::string& name);
    // Removes a group with its subgroups and envelopes; an item's own group stays with its item.
    bool destroyGroup(GroupId group);
    bool containsGroup(GroupId group) const;
    const std::string& groupName(GroupId group) const;
    GroupId groupParent(GroupId group) const;
    // 1 for a top-level group and an item's own group, one more for each level inside; 0 when
    // unknown. At most kMaxGroupDepth.
    std::size_t groupDepth(GroupId group) const;
    // Subgroup of parent after previous (the first for previous none); parent none walks the
    // top level: the items' own groups in item order, then the other top-level groups.
    GroupId nextGroup(GroupId parent, GroupId previous) const;
    GroupId findGroup(GroupId parent, const std::string& name) const;  // direct subgroup only

    // New envelope named name in group; none for group none. Its default value is 0.
    EnvelopeId createEnvelope(GroupId group, const std::string& name);
    // Removes an envelope created in a group; an item's parameter envelopes cannot be removed.
    bool destroyEnvelope(EnvelopeId envelope);
    bool containsEnvelope(EnvelopeId envelope) const;
    const std::string& envelopeName(EnvelopeId envelope) const;
    GroupId envelopeGroup(EnvelopeId envelope) const;
    EnvelopeId nextEnvelope(GroupId group, EnvelopeId previous) const;
    EnvelopeId findEnvelope(GroupId group, const std::string& name) const;
    // Every envelope created from now on has an id of at least this.
    EnvelopeId envelopeIdLimit() const;
    // The value with no keys: 1 for scale components, 0 otherwise.
    double defaultValue(EnvelopeId envelope) const;
    // The envelope a path names, or none (see ChannelPath).
    EnvelopeId resolve(const ChannelPath& path) const;

    // ---- keys (kept sorted by time; find and evaluate are O(1) at or after the key found last,
    // O(log n) elsewhere; create is O(1) after the last key, else it moves the keys between the
    // last change and the new key) ---------------------------------------------------------
    KeyId findKey(EnvelopeId envelope, double time) const;  // exact time only
    // Adds a key, or sets the value of the key at exactly that time (its id is kept). None for
    // an unknown envelope or a time that is no finite number.
    KeyId createKey(EnvelopeId envelope, double time, double value);
    KeyId createKey(EnvelopeId envelope, const KeyData& key);
    bool setKeyValue(EnvelopeId envelope, KeyId key, double value);
    // Sets value, shape, tension, continuity and bias (the time stays).
    bool setKeyShape(EnvelopeId envelope, KeyId key, KeyShape shape, double tension = 0.0, double continuity = 0.0,
                     double bias = 0.0);
    bool destroyKey(EnvelopeId envelope, KeyId key);
    bool keyData(EnvelopeId envelope, KeyId key, KeyData& out) const;  // false when unknown
    KeyId nextKey(EnvelopeId envelope, KeyId previous) const;  // the first for none
    std::size_t keyCount(EnvelopeId envelope) const;
    std::vector<KeyData> keys(EnvelopeId envelope) const;
    // Replaces every key; the old key ids go stale. Keys at equal times: the last one counts.
    bool setKeys(EnvelopeId envelope, const std::vector<KeyData>& keys);
    // The envelope at time: interpolated between keys, constant outside them, the default value
    // without keys; 0 for an unknown envelope.
    double envelopeValue(EnvelopeId envelope, double time) const;

    // ---- channel drivers ----------------------------------------------------------------
    bool setDriver(ItemId item, Param param, int component, const Driver& driver);
    bool clearDriver(ItemId item, Param param, int component);
    const Driver* driver(ItemId item, Param param, int component) const;  // none when not driven
    // The envelope the driver follows now, or none while its path names nothing.
    EnvelopeId driverSource(ItemId item, Param param, int component) const;

    // ---- selection ----------------------------------------------------------------------
    const std::vector<ItemId>& selection() const;  // first selected first
    // Unknown ids and repeats are left out.
    void setSelection(const std::vector<ItemId>& items);
    void clearSelection();

    // ---- cache hints (speed/scene_prefetch.cpp) ------------------------------------------
    // These change nothing and answer nothing: they ask the processor to bring records into its
    // cache ahead of their use. An evaluation of many rigs calls them a few rigs ahead, each step
    // reading only what the one before brought in, so that the chain item, parent, envelope
    // record, keys is fetched in parallel with other work instead of a miss at a time. Unknown
    // ids are passed over.
    void prefetchItem(ItemId item) const;  // the item's record
    // What an evaluation reads first of the item's channels with keys: the span of its curve that
    // the channel was evaluated in last, or the value of a channel of one key. Reads the item's
    // record.
    void prefetchItemChannels(ItemId item) const;
    // For the item's channels of more than one key whose last span does not hold `time`: their
    // records and the keys about their cursors. Reads the spans and those records.
    void prefetchItemKeys(ItemId item, double time) const;
    void prefetchEnvelope(EnvelopeId envelope) const;  // the envelope's record
    // The keys about the envelope's cursor. Reads its record.
    void prefetchEnvelopeKeys(EnvelopeId envelope) const;

    // ---- change tracking ----------------------------------------------------------------
    // Grows with every change of the scene, keys included.
    std::uint64_t revision() const;
    // While on, the scene may be changed by several threads at once, each in parts of its own
    // (independent rigs evaluated on several threads): revision() stays until it is turned off
    // again, and then has grown when anything changed. Turned on and off outside those threads.
    void setConcurrentChanges(bool on);
    // Changes with the hierarchy, names and the set of items, groups and envelopes, not with keys
    // or values. No two scenes share a value.
    std::uint64_t structureRevision() const;
    // Called with the removed ids (before their instances can be told) by removeItem.
    void setRemovalObserver(std::function<void(const std::vector<ItemId>&)> observer);

    // The scene's tables (standin/scene_impl.h), for the host's item service: the plug-in's scene
    // searches ask it about every item, and it answers each query with one inline lookup there.
    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
