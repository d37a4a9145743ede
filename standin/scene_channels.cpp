// Scene: channel groups and envelopes.
#include <algorithm>

#include "standin/handles.h"
#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

// Keeps the tables of channel groups and envelopes and answers walks and name searches over them.
// A group id indexes groupSlots, whose entry is either a record index in groupRecs or, flagged
// with kItemGroup, the item whose own group it is. Envelopes made in groups are linked there in
// creation order, while an item's parameter envelopes have consecutive ids and keep their keys in
// pooled channel states. The public methods check ids before they call the Impl helpers that
// change or walk these tables. This empty string outlives every call, so name queries can return a
// reference to it for unknown ids.
const std::string kEmpty;

}  // namespace

// Appends the group at the tail of its parent's child list, or of the top-level list, which keeps
// siblings in creation order. The id is the next free place in groupSlots, so it differs from the
// record index as soon as some group has no record.
GroupId Scene::Impl::newGroup(GroupId parent, const std::string& name) {
    if (groupSlots.size() > kMaxHandleId) return kNone;
    // The parent's record first (an item's own group may have none yet), which may move records.
    const std::uint32_t parentIndex = parent != kNone ? (groupToChange(parent), groupSlots[parent]) : 0;
    const auto id = static_cast<GroupId>(groupSlots.size());
    const auto index = static_cast<std::uint32_t>(groupRecs.size());
    // The parent was kept as an index because this append may move the records. Nothing is
    // appended after it, so rec, first and last stay valid to the end.
    GroupRec& rec = groupRecs.emplace_back();
    groupSlots.push_back(index);
    rec.alive = true;
    rec.name = cleanName(name);
    rec.parent = parent;
    GroupId& last = parent != kNone ? groupRecs[parentIndex].lastChild : lastTopGroup;
    GroupId& first = parent != kNone ? groupRecs[parentIndex].firstChild : firstTopGroup;
    rec.prev = last;
    if (last != kNone)
        groupRecs[groupSlots[last]].next = id;
    else
        first = id;
    last = id;
    restructured();
    return id;
}

// Finds the run an id belongs to: the last one whose first id is not above it. With runs starting
// at 1, 16 and 20, id 17 gives 20 as the upper bound, and one step back is the run from 16. The
// runs must be sorted by first, and id must not lie before the first run.
const EnvelopeRun& Scene::Impl::runOf(EnvelopeId id) const {
    return *(std::upper_bound(envelopeRuns.begin(), envelopeRuns.end(), id,
                              [](EnvelopeId wanted, const EnvelopeRun& r) { return wanted < r.first; }) -
             1);
}

// Gives a group a record that can be written, making one for an item's own group that has none
// yet. The id must be alive. The call may grow groupRecs, so a GroupRec reference taken earlier
// must not be used after it.
GroupRec& Scene::Impl::groupToChange(GroupId id) {
    std::uint32_t& slot = groupSlots[id];
    if (slot & kItemGroup) {
        GroupRec& made = groupRecs.emplace_back();
        made.alive = true;
        // The slot holds the item's number beside the flag, so it has to be read before the next
        // line overwrites it with the record's index. The name stays empty here, since groupName
        // reads the item's.
        made.item = slot & ~kItemGroup;
        slot = static_cast<std::uint32_t>(groupRecs.size() - 1);
    }
    return groupRecs[slot];
}

// Makes an envelope at the tail of the group's list. The group must be alive; createEnvelope
// checks that. Names are not compared, so a group can hold several envelopes of one name.
EnvelopeId Scene::Impl::newEnvelope(GroupId groupId, const std::string& name) {
    if (envelopeEnd > kMaxHandleId) return kNone;
    const auto index = static_cast<std::uint32_t>(groupEnvelopes.size());
    // The id is tied to the index the record is about to get, so the append must follow with no
    // other append to groupEnvelopes in between.
    const EnvelopeId id = takeEnvelopeId(false, index);
    GroupEnvelope& made = groupEnvelopes.emplace_back();
    made.group = groupId;
    made.name = cleanName(name);
    GroupRec& g = groupToChange(groupId);
    made.prev = g.lastEnvelope;
    if (g.lastEnvelope != kNone)
        groupEnvelopes[envelopeRef(g.lastEnvelope).ref].next = id;
    else
        g.firstEnvelope = id;
    g.lastEnvelope = id;
    restructured();
    return id;
}

// Finds the keys of an envelope for writing. For a parameter envelope ref is the item, whose
// channel state is made on first need; for an envelope made in a group ref is its place in
// groupEnvelopes.
EnvelopeKeys& Scene::Impl::keysToChange(const EnvelopeRec& rec) {
    if (rec.paramSlot < 0) return groupEnvelopes[rec.ref].keys;
    ItemRec& owner = items[rec.ref];
    if (owner.channelState == kNone) {
        // States handed back by dropChannelState are used again before the table grows. They were
        // reset there, so the item starts without another item's keys or spans.
        if (!freeChannelStates.empty()) {
            owner.channelState = freeChannelStates.back();
            freeChannelStates.pop_back();
        } else {
            owner.channelState = static_cast<std::uint32_t>(channelStates.size());
            channelStates.emplace_back();
        }
    }
    return channelStates[owner.channelState].channels[rec.paramSlot];
}

void Scene::Impl::dropKeys(EnvelopeId id) {
    // This test comes before keysToChange, which would otherwise give the item a channel state
    // merely to empty it.
    const EnvelopeRec rec = envelopeRef(id);
    // A parameter envelope of an item without keys has none to drop.
    if (rec.paramSlot >= 0 && items[rec.ref].channelState == kNone) return;
    EnvelopeKeys& env = keysToChange(rec);
    // The weights are released key by key while the keys can still be read; clearing the list
    // first would lose track of them.
    for (std::size_t i = 0; i < env.keys.size(); ++i)
        dropWeights(env.keys[i]);
    env.keys.clear();
    // The cursor may point past the end of the emptied list, and an empty list counts as having
    // its ids in order.
    env.cursor = 0;
    env.idsInOrder = true;
    keysChanged(id);
}

// Brings the item's summary of one parameter channel in line with its keys. For slot 7 the bit is
// 1 << 7 = 128: with one key both masks have it and steadyValues[7] holds the key's value, with
// two keys only keyedMask has it, and with none neither has. Envelopes made in groups have no such
// summary.
void Scene::Impl::paramKeysChanged(EnvelopeId id) {
    const EnvelopeRec env = envelopeRef(id);
    if (env.paramSlot < 0) return;
    ItemRec& rec = items[env.ref];
    if (rec.channelState == kNone) return;
    ChannelState& state = channelStates[rec.channelState];
    const KeyList& keys = state.channels[env.paramSlot].keys;
    const auto bit = static_cast<std::uint16_t>(1u << env.paramSlot);
    const auto withBit = [bit](std::uint16_t& mask, bool set) {
        mask = set ? static_cast<std::uint16_t>(mask | bit) : static_cast<std::uint16_t>(mask & ~bit);
    };
    withBit(rec.keyedMask, !keys.empty());
    withBit(rec.steadyMask, keys.size() == 1);
    // The kept span was taken from the keys as they were before, so it is emptied whatever the
    // change was.
    state.spans[env.paramSlot] = EnvelopeSpan{};
    // The value is not cleared when the channel stops being steady, so it means something only
    // while the steadyMask bit is set.
    if (keys.size() == 1) state.steadyValues[env.paramSlot] = keys[0].value;
}

// Returns the item's channel state to the pool that keysToChange draws from. The keys must have
// been dropped before, because the reset here does not release their weights.
void Scene::Impl::dropChannelState(ItemRec& rec) {
    if (rec.channelState == kNone) return;
    // Its keys are gone already; the next item to take it starts from nothing kept.
    channelStates[rec.channelState] = ChannelState{};
    freeChannelStates.push_back(rec.channelState);
    rec.channelState = kNone;
}

// Unlinks an envelope made in a group, then clears it. It must not be given a parameter envelope,
// whose ref is an item and not a place in groupEnvelopes; destroyEnvelope refuses those.
void Scene::Impl::dropEnvelope(EnvelopeId id) {
    const EnvelopeRec rec = envelopeRef(id);
    GroupEnvelope& made = groupEnvelopes[rec.ref];
    // A group that holds made envelopes has its record.
    GroupRec& g = groupRecs[groupSlots[made.group]];
    if (made.prev != kNone)
        groupEnvelopes[envelopeRef(made.prev).ref].next = made.next;
    else
        g.firstEnvelope = made.next;
    if (made.next != kNone)
        groupEnvelopes[envelopeRef(made.next).ref].prev = made.prev;
    else
        g.lastEnvelope = made.prev;
    // The keys go before the record is reset, since dropKeys finds them through that record.
    dropKeys(id);
    made = GroupEnvelope{};
    restructured();
}

// Removes a group and everything inside it. An item's own group is in no sibling list, so the
// unlinking is passed over for it.
void Scene::Impl::dropGroup(GroupId id) {
    // Unlink the group itself, then clear everything below it without recursion.
    if (const GroupRec* rec = groupRec(id); rec != nullptr && rec->item == kNone) {
        GroupId& first = rec->parent != kNone ? groupRecs[groupSlots[rec->parent]].firstChild : firstTopGroup;
        GroupId& last = rec->parent != kNone ? groupRecs[groupSlots[rec->parent]].lastChild : lastTopGroup;
        if (rec->prev != kNone)
            groupRecs[groupSlots[rec->prev]].next = rec->next;
        else
            first = rec->next;
        if (rec->next != kNone)
            groupRecs[groupSlots[rec->next]].prev = rec->prev;
        else
            last = rec->prev;
    }
    // Groups still to clear wait on this stack. For group 5 with subgroups 6 and 8, 5 is taken
    // first and pushes both, then 8 and 6 follow. Pushing the children before the record of 5 is
    // reset keeps the links to them readable.
    std::vector<GroupId> stack{id};
    while (!stack.empty()) {
        const GroupId cur = stack.back();
        stack.pop_back();
        if (const GroupRec* rec = groupRec(cur)) {
            for (GroupId c = rec->firstChild; c != kNone; c = groupRecs[groupSlots[c]].next)
                stack.push_back(c);
        }
        for (EnvelopeId e = nextInGroup(cur, kNone); e != kNone;) {
            // The following envelope is looked up first, because clearing this one also wipes its
            // next link.
            const EnvelopeId next = nextInGroup(cur, e);
            dropKeys(e);
            // A parameter envelope goes with its item.
            if (const EnvelopeRec rec = envelopeRef(e); rec.paramSlot < 0) groupEnvelopes[rec.ref] = GroupEnvelope{};
            e = next;
        }
        // A slot still flagged with kItemGroup holds an item number, so there is no record to
        // clear. This waits until the envelopes are done, as nextInGroup reads the record.
        if (!(groupSlots[cur] & kItemGroup)) groupRecs[groupSlots[cur]] = GroupRec{};
        // The slot is emptied but keeps its place, so newGroup does not hand the same id out
        // again.
        groupSlots[cur] = kNone;
    }
    restructured();
}

// Walks an item's parameter envelopes first, then those made in the group. Parameter envelopes
// have consecutive ids: if an item's first is 16, its 15 channels are 16 to 30, and after 30 comes
// the first made one. The caller must see to it that previous belongs to the group, because it is
// not checked here.
EnvelopeId Scene::Impl::nextInGroup(GroupId groupId, EnvelopeId previous) const {
    const GroupRec* g = groupRec(groupId);
    const ItemId owner = groupItem(groupId);
    const EnvelopeId made = g != nullptr ? g->firstEnvelope : kNone;
    if (previous == kNone) return owner != kNone ? itemMore[owner].firstEnvelope : made;
    const EnvelopeRec prev = envelopeRef(previous);
    if (prev.paramSlot < 0) return groupEnvelopes[prev.ref].next;
    return prev.paramSlot + 1 < kChannelsPerItem ? previous + 1 : made;
}

GroupId Scene::itemGroup(ItemId id) const { return impl_->item(id) != nullptr ? impl_->itemMore[id].group : kNone; }

ItemId Scene::groupItem(GroupId id) const { return impl_->groupAlive(id) ? impl_->groupItem(id) : kNone; }

GroupId Scene::createGroup(GroupId parent, const std::string& name) {
    if (parent != kNone && !impl_->groupAlive(parent)) return kNone;
    // A file holds groups only so deep (its JSON nests at most 64 levels): refuse deeper ones.
    if (parent != kNone && groupDepth(parent) >= kMaxGroupDepth) return kNone;
    return impl_->newGroup(parent, name);
}

std::size_t Scene::groupDepth(GroupId id) const {
    if (!impl_->groupAlive(id)) return 0;
    std::size_t depth = 0;
    // An item's own group has no parent and counts 1, so a group two levels inside it counts 3.
    for (GroupId up = id; up != kNone; up = impl_->groupParentOf(up))
        ++depth;
    return depth;
}

bool Scene::destroyGroup(GroupId id) {
    // Groups of items are refused because the item still refers to its group through itemMore.
    if (!impl_->groupAlive(id) || impl_->groupItem(id) != kNone) return false;
    impl_->dropGroup(id);
    return true;
}

bool Scene::containsGroup(GroupId id) const { return impl_->groupAlive(id); }

const std::string& Scene::groupName(GroupId id) const {
    if (!impl_->groupAlive(id)) return kEmpty;
    const ItemId owner = impl_->groupItem(id);
    // Reading the item's name here makes the group follow a rename. Any other live group has a
    // record, so groupRec is not null.
    return owner != kNone ? impl_->names[owner] : impl_->groupRec(id)->name;
}

GroupId Scene::groupParent(GroupId id) const { return impl_->groupAlive(id) ? impl_->groupParentOf(id) : kNone; }

GroupId Scene::nextGroup(GroupId parent, GroupId previous) const {
    const Impl& s = *impl_;
    if (parent != kNone) {
        if (!s.groupAlive(parent)) return kNone;
        const GroupRec* p = s.groupRec(parent);
        // An item's own group without a record has had nothing made in it, hence no subgroups.
        if (previous == kNone) return p != nullptr ? p->firstChild : kNone;
        if (!s.groupAlive(previous)) return kNone;
        const GroupRec* prev = s.groupRec(previous);
        // A previous that is not a direct subgroup of parent ends the walk, so it cannot lead into
        // another group's children.
        return prev && prev->parent == parent && prev->item == kNone ? prev->next : kNone;
    }
    // The top level: items' own groups in item order, then the groups made at the top level.
    if (previous == kNone) {
        const ItemId first = s.liveFrom(1);
        return first == kNone ? s.firstTopGroup : s.itemMore[first].group;
    }
    if (!s.groupAlive(previous) || s.groupParentOf(previous) != kNone) return kNone;
    const ItemId owner = s.groupItem(previous);
    if (owner == kNone) return s.groupRec(previous)->next;
    // Takes the next item still present, passing over removed ones. With items 1 and 3 left, the
    // walk gives the group of 1, the group of 3 and then the first group made at the top level.
    const ItemId after = s.liveFrom(owner + 1);
    return after == kNone ? s.firstTopGroup : s.itemMore[after].group;
}

// With several groups of the same name the first in walking order is returned. At the top level an
// item's own group therefore comes before a made group of that name.
GroupId Scene::findGroup(GroupId parent, const std::string& name) const {
    for (GroupId g = nextGroup(parent, kNone); g != kNone; g = nextGroup(parent, g)) {
        if (groupName(g) == name) return g;
    }
    return kNone;
}

EnvelopeId Scene::createEnvelope(GroupId group, const std::string& name) {
    if (!impl_->groupAlive(group)) return kNone;
    return impl_->newEnvelope(group, name);
}

bool Scene::destroyEnvelope(EnvelopeId id) {
    const EnvelopeRec rec = impl_->envelope(id);
    if (!rec.alive || rec.paramSlot >= 0) return false;
    impl_->dropEnvelope(id);
    return true;
}

EnvelopeId Scene::envelopeIdLimit() const { return impl_->envelopeEnd; }

bool Scene::containsEnvelope(EnvelopeId id) const { return impl_->envelope(id).alive; }

const std::string& Scene::envelopeName(EnvelopeId id) const { return impl_->envelopeNameOf(id); }

GroupId Scene::envelopeGroup(EnvelopeId id) const {
    const EnvelopeRec rec = impl_->envelope(id);
    return rec.alive ? impl_->groupOf(rec) : kNone;
}

EnvelopeId Scene::nextEnvelope(GroupId group, EnvelopeId previous) const {
    if (!impl_->groupAlive(group)) return kNone;
    if (previous == kNone) return impl_->nextInGroup(group, kNone);
    const EnvelopeRec prev = impl_->envelope(previous);
    // nextInGroup follows the list previous is in, so without this comparison an envelope of
    // another group would continue the walk there.
    return prev.alive && impl_->groupOf(prev) == group ? impl_->nextInGroup(group, previous) : kNone;
}

// Parameter envelopes are walked first, so in an item's group a made envelope that shares a
// channel's name is not found by name.
EnvelopeId Scene::findEnvelope(GroupId group, const std::string& name) const {
    for (EnvelopeId e = nextEnvelope(group, kNone); e != kNone; e = nextEnvelope(group, e)) {
        if (envelopeName(e) == name) return e;
    }
    return kNone;
}

double Scene::defaultValue(EnvelopeId id) const {
    const EnvelopeRec rec = impl_->envelope(id);
    // Scale components start at 1, every other envelope at 0.
    return rec.alive && rec.paramSlot >= 0 ? paramDefault(rec.paramSlot) : 0.0;
}

EnvelopeId Scene::resolve(const ChannelPath& path) const { return impl_->resolvePath(path); }

// Follows a path by names: the item's group or a top-level group, then a subgroup for each further
// name, then the channel. With no item, groups "Rig" and "Arm" and channel "Bend", it looks for
// "Rig" at the top level, "Arm" inside it and "Bend" in that. The first match counts at each step
// and there is no going back to try a later one of the same name. A path with neither item nor
// groups gives none.
EnvelopeId Scene::Impl::resolvePath(const ChannelPath& path) const {
    const Scene::Impl& s = *this;
    auto findItemGroup = [&](const std::string& name) -> GroupId {
        for (ItemId id = s.liveFrom(1); id != kNone; id = s.liveFrom(id + 1)) {
            if (s.names[id] == name) return s.itemMore[id].group;
        }
        return kNone;
    };
    auto findSubgroup = [&](GroupId parent, const std::string& name) -> GroupId {
        const GroupRec* p = s.groupRec(parent);
        for (GroupId g = p != nullptr ? p->firstChild : kNone; g != kNone; g = s.groupRec(g)->next) {
            if (s.groupRec(g)->name == name) return g;
        }
        return kNone;
    };
    GroupId group = kNone;
    std::size_t next = 0;
    if (!path.item.empty()) {
        group = findItemGroup(path.item);
    } else if (!path.groups.empty()) {
        // The top level lists the items' own groups first, then the groups made there.
        group = findItemGroup(path.groups[0]);
        for (GroupId g = s.firstTopGroup; group == kNone && g != kNone; g = s.groupRec(g)->next) {
            if (s.groupRec(g)->name == path.groups[0]) group = g;
        }
        // The first name has been used up by the top level. With an item given, next stays 0 and
        // all the group names are looked for below the item's group.
        next = 1;
    }
    // A name that is not found makes group none, which ends the loop and the whole search.
    for (; group != kNone && next < path.groups.size(); ++next)
        group = findSubgroup(group, path.groups[next]);
    if (group == kNone) return kNone;
    for (EnvelopeId e = nextInGroup(group, kNone); e != kNone; e = nextInGroup(group, e)) {
        if (envelopeNameOf(e) == path.channel) return e;
    }
    return kNone;
}

const std::string& Scene::Impl::envelopeNameOf(EnvelopeId id) const {
    // Built once, at the first call, and indexed by paramSlot, so the entries must stay in that
    // order: three components for each parameter, which puts the second scale component at slot 7.
    // Sharing the names spares every item a copy of its own.
    static const std::string channelNames[kChannelsPerItem] = {
        channelName(Param::Position, 0),      channelName(Param::Position, 1),
        channelName(Param::Position, 2),      channelName(Param::Rotation, 0),
        channelName(Param::Rotation, 1),      channelName(Param::Rotation, 2),
        channelName(Param::Scale, 0),         channelName(Param::Scale, 1),
        channelName(Param::Scale, 2),         channelName(Param::Pivot, 0),
        channelName(Param::Pivot, 1),         channelName(Param::Pivot, 2),
        channelName(Param::PivotRotation, 0), channelName(Param::PivotRotation, 1),
        channelName(Param::PivotRotation, 2)};
    const EnvelopeRec rec = envelope(id);
    if (!rec.alive) return kEmpty;
    if (rec.paramSlot >= 0) return channelNames[rec.paramSlot];
    return groupEnvelopes[rec.ref].name;
}

}  // namespace standin
