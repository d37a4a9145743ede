// Scene: channel groups and envelopes.
#include "standin/handles.h"
#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

const std::string kEmpty;

}  // namespace

GroupId Scene::Impl::newGroup(GroupId parent, const std::string& name, ItemId owner) {
    if (groups.size() > kMaxHandleId) return kNone;
    const auto id = static_cast<GroupId>(groups.size());
    groups.emplace_back();
    GroupRec& rec = groups.back();
    rec.alive = true;
    rec.name = cleanName(name);
    rec.item = owner;
    rec.parent = parent;
    // Items' own groups are listed through their items, not in the top-level chain.
    if (owner == kNone) {
        GroupId& last = parent != kNone ? groups[parent].lastChild : lastTopGroup;
        GroupId& first = parent != kNone ? groups[parent].firstChild : firstTopGroup;
        rec.prev = last;
        if (last != kNone)
            groups[last].next = id;
        else
            first = id;
        last = id;
    }
    restructured();
    return id;
}

EnvelopeId Scene::Impl::newEnvelope(GroupId groupId, const std::string& name, std::int8_t slot) {
    if (envelopes.size() > kMaxHandleId) return kNone;
    const auto id = static_cast<EnvelopeId>(envelopes.size());
    envelopes.emplace_back();
    EnvelopeRec& rec = envelopes.back();
    rec.alive = true;
    rec.paramSlot = slot;
    if (slot >= 0) {
        // An item's parameter envelopes are listed through the item.
        rec.ref = groups[groupId].item;
        restructured();
        return id;
    }
    rec.ref = static_cast<std::uint32_t>(groupEnvelopes.size());
    GroupEnvelope& made = groupEnvelopes.emplace_back();
    made.group = groupId;
    made.name = cleanName(name);
    GroupRec& g = groups[groupId];
    made.prev = g.lastEnvelope;
    if (g.lastEnvelope != kNone)
        groupEnvelopes[envelopes[g.lastEnvelope].ref].next = id;
    else
        g.firstEnvelope = id;
    g.lastEnvelope = id;
    restructured();
    return id;
}

EnvelopeKeys& Scene::Impl::keysToChange(const EnvelopeRec& rec) {
    if (rec.paramSlot < 0) return groupEnvelopes[rec.ref].keys;
    ItemRec& owner = items[rec.ref];
    if (owner.channelState == kNone) {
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
    const EnvelopeRec& rec = envelopes[id];
    // A parameter envelope of an item without keys has none to drop.
    if (rec.paramSlot >= 0 && items[rec.ref].channelState == kNone) return;
    EnvelopeKeys& env = keysToChange(rec);
    for (std::size_t i = 0; i < env.keys.size(); ++i)
        dropWeights(env.keys[i]);
    env.keys.clear();
    env.cursor = 0;
    env.idsInOrder = true;
    keysChanged(id);
}

void Scene::Impl::keysChanged(EnvelopeId id) {
    const EnvelopeRec& env = envelopes[id];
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
    state.spans[env.paramSlot] = EnvelopeSpan{};
    if (keys.size() == 1) state.steadyValues[env.paramSlot] = keys[0].value;
}

void Scene::Impl::dropChannelState(ItemRec& rec) {
    if (rec.channelState == kNone) return;
    // Its keys are gone already; the next item to take it starts from nothing kept.
    channelStates[rec.channelState] = ChannelState{};
    freeChannelStates.push_back(rec.channelState);
    rec.channelState = kNone;
}

void Scene::Impl::dropEnvelope(EnvelopeId id) {
    EnvelopeRec& rec = envelopes[id];
    GroupEnvelope& made = groupEnvelopes[rec.ref];
    GroupRec& g = groups[made.group];
    if (made.prev != kNone)
        groupEnvelopes[envelopes[made.prev].ref].next = made.next;
    else
        g.firstEnvelope = made.next;
    if (made.next != kNone)
        groupEnvelopes[envelopes[made.next].ref].prev = made.prev;
    else
        g.lastEnvelope = made.prev;
    dropKeys(id);
    made = GroupEnvelope{};
    rec = EnvelopeRec{};
    restructured();
}

void Scene::Impl::dropGroup(GroupId id) {
    // Unlink the group itself, then clear everything below it without recursion.
    GroupRec& rec = groups[id];
    if (rec.item == kNone) {
        GroupId& first = rec.parent != kNone ? groups[rec.parent].firstChild : firstTopGroup;
        GroupId& last = rec.parent != kNone ? groups[rec.parent].lastChild : lastTopGroup;
        if (rec.prev != kNone)
            groups[rec.prev].next = rec.next;
        else
            first = rec.next;
        if (rec.next != kNone)
            groups[rec.next].prev = rec.prev;
        else
            last = rec.prev;
    }
    std::vector<GroupId> stack{id};
    while (!stack.empty()) {
        const GroupId cur = stack.back();
        stack.pop_back();
        for (GroupId c = groups[cur].firstChild; c != kNone; c = groups[c].next)
            stack.push_back(c);
        for (EnvelopeId e = nextInGroup(cur, kNone); e != kNone;) {
            const EnvelopeId next = nextInGroup(cur, e);
            dropKeys(e);
            if (envelopes[e].paramSlot < 0) groupEnvelopes[envelopes[e].ref] = GroupEnvelope{};
            envelopes[e] = EnvelopeRec{};
            e = next;
        }
        groups[cur] = GroupRec{};
    }
    restructured();
}

EnvelopeId Scene::Impl::nextInGroup(GroupId groupId, EnvelopeId previous) const {
    const GroupRec& g = groups[groupId];
    if (previous == kNone) return g.item != kNone ? items[g.item].firstEnvelope : g.firstEnvelope;
    const EnvelopeRec& prev = envelopes[previous];
    if (prev.paramSlot < 0) return groupEnvelopes[prev.ref].next;
    return prev.paramSlot + 1 < kChannelsPerItem ? previous + 1 : g.firstEnvelope;
}

GroupId Scene::itemGroup(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    return rec ? rec->group : kNone;
}

ItemId Scene::groupItem(GroupId id) const {
    const GroupRec* rec = impl_->group(id);
    return rec ? rec->item : kNone;
}

GroupId Scene::createGroup(GroupId parent, const std::string& name) {
    if (parent != kNone && impl_->group(parent) == nullptr) return kNone;
    // A file holds groups only so deep (its JSON nests at most 64 levels): refuse deeper ones.
    if (parent != kNone && groupDepth(parent) >= kMaxGroupDepth) return kNone;
    return impl_->newGroup(parent, name, kNone);
}

std::size_t Scene::groupDepth(GroupId id) const {
    if (impl_->group(id) == nullptr) return 0;
    std::size_t depth = 0;
    for (GroupId up = id; up != kNone; up = impl_->groups[up].parent)
        ++depth;
    return depth;
}

bool Scene::destroyGroup(GroupId id) {
    const GroupRec* rec = impl_->group(id);
    if (rec == nullptr || rec->item != kNone) return false;
    impl_->dropGroup(id);
    return true;
}

bool Scene::containsGroup(GroupId id) const { return impl_->group(id) != nullptr; }

const std::string& Scene::groupName(GroupId id) const {
    const GroupRec* rec = impl_->group(id);
    if (rec == nullptr) return kEmpty;
    return rec->item != kNone ? impl_->items[rec->item].name : rec->name;
}

GroupId Scene::groupParent(GroupId id) const {
    const GroupRec* rec = impl_->group(id);
    return rec ? rec->parent : kNone;
}

GroupId Scene::nextGroup(GroupId parent, GroupId previous) const {
    const Impl& s = *impl_;
    if (parent != kNone) {
        const GroupRec* p = s.group(parent);
        if (p == nullptr) return kNone;
        if (previous == kNone) return p->firstChild;
        const GroupRec* prev = s.group(previous);
        return prev && prev->parent == parent && prev->item == kNone ? prev->next : kNone;
    }
    // The top level: items' own groups in item order, then the groups made at the top level.
    if (previous == kNone) {
        return s.liveItems.first == kNone ? s.firstTopGroup : s.items[s.liveItems.first].group;
    }
    const GroupRec* prev = s.group(previous);
    if (prev == nullptr || prev->parent != kNone) return kNone;
    if (prev->item == kNone) return prev->next;
    const ItemId after = s.items[prev->item].live.next;
    return after == kNone ? s.firstTopGroup : s.items[after].group;
}

GroupId Scene::findGroup(GroupId parent, const std::string& name) const {
    for (GroupId g = nextGroup(parent, kNone); g != kNone; g = nextGroup(parent, g)) {
        if (groupName(g) == name) return g;
    }
    return kNone;
}

EnvelopeId Scene::createEnvelope(GroupId group, const std::string& name) {
    if (impl_->group(group) == nullptr) return kNone;
    return impl_->newEnvelope(group, name, -1);
}

bool Scene::destroyEnvelope(EnvelopeId id) {
    const EnvelopeRec* rec = impl_->envelope(id);
    if (rec == nullptr || rec->paramSlot >= 0) return false;
    impl_->dropEnvelope(id);
    return true;
}

EnvelopeId Scene::envelopeIdLimit() const { return static_cast<EnvelopeId>(impl_->envelopes.size()); }

bool Scene::containsEnvelope(EnvelopeId id) const { return impl_->envelope(id) != nullptr; }

const std::string& Scene::envelopeName(EnvelopeId id) const { return impl_->envelopeNameOf(id); }

GroupId Scene::envelopeGroup(EnvelopeId id) const {
    const EnvelopeRec* rec = impl_->envelope(id);
    return rec ? impl_->groupOf(*rec) : kNone;
}

EnvelopeId Scene::nextEnvelope(GroupId group, EnvelopeId previous) const {
    if (impl_->group(group) == nullptr) return kNone;
    if (previous == kNone) return impl_->nextInGroup(group, kNone);
    const EnvelopeRec* prev = impl_->envelope(previous);
    return prev && impl_->groupOf(*prev) == group ? impl_->nextInGroup(group, previous) : kNone;
}

EnvelopeId Scene::findEnvelope(GroupId group, const std::string& name) const {
    for (EnvelopeId e = nextEnvelope(group, kNone); e != kNone; e = nextEnvelope(group, e)) {
        if (envelopeName(e) == name) return e;
    }
    return kNone;
}

double Scene::defaultValue(EnvelopeId id) const {
    const EnvelopeRec* rec = impl_->envelope(id);
    // Scale components start at 1, every other envelope at 0.
    return rec != nullptr && rec->paramSlot >= 0 ? paramDefault(rec->paramSlot) : 0.0;
}

EnvelopeId Scene::resolve(const ChannelPath& path) const { return impl_->resolvePath(path); }

EnvelopeId Scene::Impl::resolvePath(const ChannelPath& path) const {
    const Scene::Impl& s = *this;
    auto findItemGroup = [&](const std::string& name) -> GroupId {
        for (ItemId id = s.liveItems.first; id != kNone; id = s.items[id].live.next) {
            if (s.items[id].name == name) return s.items[id].group;
        }
        return kNone;
    };
    auto findSubgroup = [&](GroupId parent, const std::string& name) -> GroupId {
        for (GroupId g = s.groups[parent].firstChild; g != kNone; g = s.groups[g].next) {
            if (s.groups[g].name == name) return g;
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
        for (GroupId g = s.firstTopGroup; group == kNone && g != kNone; g = s.groups[g].next) {
            if (s.groups[g].name == path.groups[0]) group = g;
        }
        next = 1;
    }
    for (; group != kNone && next < path.groups.size(); ++next)
        group = findSubgroup(group, path.groups[next]);
    if (group == kNone) return kNone;
    for (EnvelopeId e = nextInGroup(group, kNone); e != kNone; e = nextInGroup(group, e)) {
        if (envelopeNameOf(e) == path.channel) return e;
    }
    return kNone;
}

const std::string& Scene::Impl::envelopeNameOf(EnvelopeId id) const {
    static const std::string names[kChannelsPerItem] = {
        channelName(Param::Position, 0),      channelName(Param::Position, 1),
        channelName(Param::Position, 2),      channelName(Param::Rotation, 0),
        channelName(Param::Rotation, 1),      channelName(Param::Rotation, 2),
        channelName(Param::Scale, 0),         channelName(Param::Scale, 1),
        channelName(Param::Scale, 2),         channelName(Param::Pivot, 0),
        channelName(Param::Pivot, 1),         channelName(Param::Pivot, 2),
        channelName(Param::PivotRotation, 0), channelName(Param::PivotRotation, 1),
        channelName(Param::PivotRotation, 2)};
    const EnvelopeRec* rec = envelope(id);
    if (rec == nullptr) return kEmpty;
    if (rec->paramSlot >= 0) return names[rec->paramSlot];
    return groupEnvelopes[rec->ref].name;
}

}  // namespace standin
