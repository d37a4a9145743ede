// Scene: timing, items, hierarchy, parameters and selection.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "standin/handles.h"
#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

// name() returns a reference, so the answer for an unknown id needs a string that outlives the
// call.
const std::string kEmpty;

// Both values may come from a caller's cast, so they are checked as plain numbers before any slot
// is computed from them. Callers that take a whole parameter pass component 0, which leaves only
// the parameter to check.
bool validComponent(Param param, int component) {
    const int p = static_cast<int>(param);
    return p >= 0 && p < kParamCount && component >= 0 && component <= 2;
}

}  // namespace

// The special members are defined here because Impl is complete in this source, while scene.h only
// names it. A scene that was moved from holds no Impl, so it may only be assigned to or destroyed.
Scene::Scene() : impl_(std::make_unique<Impl>()) {}
Scene::~Scene() = default;
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;

double Scene::fps() const { return impl_->fps; }

bool Scene::setFps(double fps) {
    // NaN and infinity fail isfinite. A refused rate leaves both the old rate and the revision as
    // they were.
    if (!std::isfinite(fps) || fps <= 0.0 || fps > kMaxFps) return false;
    impl_->fps = fps;
    impl_->changed();
    return true;
}

std::int32_t Scene::firstFrame() const { return impl_->firstFrame; }
std::int32_t Scene::lastFrame() const { return impl_->lastFrame; }

bool Scene::setFrameRange(std::int32_t first, std::int32_t last) {
    // Both ends belong to the range, so first == last is allowed and means a single frame.
    if (first > last || first < -kMaxFrame || last > kMaxFrame) return false;
    impl_->firstFrame = first;
    impl_->lastFrame = last;
    impl_->changed();
    return true;
}

const std::optional<BakedSpan>& Scene::bakedSpan() const { return impl_->bakedSpan; }

bool Scene::setBakedSpan(const std::optional<BakedSpan>& span) {
    // No span at all is valid and clears the stored one. A given span may have no length (from ==
    // to), but its spacing must be above 0. Storing it does not make the revision grow.
    if (span && !(std::isfinite(span->from) && std::isfinite(span->to) && std::isfinite(span->spacing) &&
                  span->from <= span->to && span->spacing > 0.0))
        return false;
    impl_->bakedSpan = span;
    return true;
}

void Scene::Impl::linkItem(ItemId& first, ItemId& last, Links links, ItemId id) {
    // Walks back from the end past every newer id. With 2, 7, 9 in the list and id 4 to add, it
    // passes 9 and 7 and stops at 2, so `after` becomes 7. In an empty list both stay none, and
    // `first` and `last` both become id.
    ItemId before = last;
    while (before != kNone && before > id)
        before = prevIn(links, before);
    const ItemId after = before != kNone ? nextIn(links, before) : first;
    prevIn(links, id) = before;
    nextIn(links, id) = after;
    if (after != kNone)
        prevIn(links, after) = id;
    else
        last = id;
    if (before != kNone)
        nextIn(links, before) = id;
    else
        first = id;
}

// The item must be in the list whose ends are given: a link of none is taken to mean that it
// stands at that end, and `first` or `last` is overwritten accordingly.
void Scene::Impl::unlinkItem(ItemId& first, ItemId& last, Links links, ItemId id) {
    const ItemId before = prevIn(links, id);
    const ItemId after = nextIn(links, id);
    if (before != kNone)
        nextIn(links, before) = after;
    else
        first = after;
    if (after != kNone)
        prevIn(links, after) = before;
    else
        last = before;
    // The item's own links are cleared last, ready for linkItem to put it into another list.
    prevIn(links, id) = kNone;
    nextIn(links, id) = kNone;
}

ItemId Scene::createItem(ItemKind kind, const std::string& name, ItemId parent) {
    Impl& s = *impl_;
    // Bones are refused here because they need an owner and a rest length, which createBone takes.
    if (kind != ItemKind::Object && kind != ItemKind::Light && kind != ItemKind::Camera) return kNone;
    // The parent is checked before newItem, since an id once taken is never given back. After this
    // check the setParent below has nothing left to refuse.
    if (parent != kNone && s.item(parent) == nullptr) return kNone;
    const ItemId id = s.newItem(kind, name);
    if (id == kNone) return kNone;
    if (parent != kNone) setParent(id, parent);
    return id;
}

void Scene::reserveItems(std::size_t count) {
    Impl& s = *impl_;
    // The cap keeps the sums below in range for an absurd count. Nothing is added to the scene:
    // the tables only get room, while the blocks of names are made at once. With one entry in the
    // tables and a count of 3000, cover(3001) makes three blocks of 1024 names.
    count = std::min<std::size_t>(count, kMaxHandleId);
    s.items.reserve(s.items.size() + count);
    s.itemMore.reserve(s.itemMore.size() + count);
    s.names.cover(s.items.size() + count);
    s.groupSlots.reserve(s.groupSlots.size() + count);
}

ItemId Scene::Impl::newItem(ItemKind kind, const std::string& name) {
    // An item takes an id, a group id and fifteen envelope ids.
    if (items.size() > kMaxHandleId || groupSlots.size() > kMaxHandleId ||
        envelopeEnd > kMaxHandleId - (kChannelsPerItem - 1)) {
        return kNone;
    }
    const auto id = static_cast<ItemId>(items.size());
    ItemRec& rec = items.emplace_back();
    ItemMore& more = itemMore.emplace_back();
    names.cover(items.size());
    rec.alive = true;
    rec.kind = kind;
    names[id] = cleanName(name);
    more.group = static_cast<GroupId>(groupSlots.size());
    // The item's own group starts as a tagged item id without a GroupRec; groupToChange makes the
    // record once it is needed.
    groupSlots.push_back(kItemGroup | id);
    // Takes fifteen ids in a row. In a new scene the first item gets 1 to 15 and, if no envelope
    // is made in a group between them, the second gets 16 to 30.
    more.firstEnvelope = takeEnvelopeId(true, id);
    ++liveCount;
    // A bone must stay out of these lists: its rest length shares storage with the links they use.
    // createBone lists it with its owner instead.
    if (kind != ItemKind::Bone) {
        ItemList& ofKind = itemsOfKind[static_cast<int>(kind)];
        linkItem(ofKind.first, ofKind.last, Links::OfKind, id);
    }
    // Every item starts at the top level, and the callers move it under its parent with setParent
    // afterwards.
    linkItem(topItems.first, topItems.last, Links::Siblings, id);
    restructured();
    return id;
}

ItemId Scene::createBone(ItemId owner, const std::string& name, ItemId parent, double restLength) {
    Impl& s = *impl_;
    const ItemRec* ownerRec = s.item(owner);
    if (ownerRec == nullptr || ownerRec->kind != ItemKind::Object) return kNone;
    if (!std::isfinite(restLength) || restLength < 0.0) return kNone;
    if (parent == kNone) parent = owner;
    const ItemRec* parentRec = s.item(parent);
    if (parentRec == nullptr) return kNone;
    // The parent is the owner itself or another bone of the same owner, so a bone's owner is
    // always among its ancestors. removeItem relies on this.
    if (parent != owner && (parentRec->kind != ItemKind::Bone || s.itemMore[parent].owner != owner)) return kNone;
    const ItemId id = s.newItem(ItemKind::Bone, name);
    if (id == kNone) return kNone;
    // Looked up by id again, as the owner's record is below: newItem may have moved the tables, so
    // ownerRec and parentRec must not be used from here on.
    ItemMore& more = s.itemMore[id];
    more.owner = owner;
    more.restLength = restLength;
    s.linkItem(s.items[owner].boneLink, s.itemMore[owner].boneBack, Impl::Links::Bones, id);
    setParent(id, parent);
    return id;
}

bool Scene::removeItem(ItemId id) {
    Impl& s = *impl_;
    if (s.item(id) == nullptr) return false;
    // Depth-first without recursion: the hierarchy may be thousands of levels deep.
    std::vector<ItemId> removed;
    std::vector<ItemId> stack{id};
    while (!stack.empty()) {
        const ItemId cur = stack.back();
        stack.pop_back();
        removed.push_back(cur);
        // Children are pushed from last to first and so popped in id order. Every item enters
        // `removed` after its parent, which puts an owner before its bones.
        for (ItemId c = s.itemMore[cur].lastChild; c != kNone; c = s.itemMore[c].prevSibling)
            stack.push_back(c);
    }
    // Only the top of the removed items leaves a list of siblings that stays: the others' lists
    // go with them. The lists of every item of a kind and of a staying owner's bones keep the
    // items that stay.
    const auto siblings = s.siblingsOf(id);
    s.unlinkItem(siblings.first, siblings.second, Impl::Links::Siblings, id);
    // First pass: takes each item out of whatever refers to it while its links, masks and group id
    // can still be read. They are wiped only in the second pass.
    for (const ItemId cur : removed) {
        ItemRec& rec = s.items[cur];
        const ItemMore& more = s.itemMore[cur];
        if (rec.kind != ItemKind::Bone) {
            ItemList& ofKind = s.itemsOfKind[static_cast<int>(rec.kind)];
            s.unlinkItem(ofKind.first, ofKind.last, Impl::Links::OfKind, cur);
        } else if (s.item(more.owner) != nullptr) {
            s.unlinkItem(s.items[more.owner].boneLink, s.itemMore[more.owner].boneBack, Impl::Links::Bones, cur);
        }
        --s.liveCount;
        // Only channels whose bit is set cost a lookup. The key holds the slot in its low four
        // bits: item 5, slot 7 gives 5 * 16 + 7 = 87.
        for (int slot = 0; slot < kChannelsPerItem; ++slot) {
            if (rec.drivenMask & (1u << slot)) s.drivers.erase(driverKey(cur, slot));
        }
        s.dropGroup(more.group);
        s.dropChannelState(rec);
        // Marked gone at once, so that a bone further on sees that its owner went as well.
        rec.alive = false;
    }
    for (const ItemId cur : removed) {
        // The ids stay taken; the item's envelope ids read as gone with it.
        s.items[cur] = ItemRec{};
        s.itemMore[cur] = ItemMore{};
        // Swapping with a temporary releases the memory of a long name, which clearing the string
        // would keep.
        std::string().swap(s.names[cur]);
    }
    std::erase_if(s.selection, [&](ItemId sel) { return s.item(sel) == nullptr; });
    s.restructured();
    // Called last, when the ids already read as gone and the lists are whole again. The observer
    // gets ids only, parents before their children.
    if (s.removalObserver) s.removalObserver(removed);
    return true;
}

bool Scene::setParent(ItemId id, ItemId parent) {
    Impl& s = *impl_;
    ItemRec* rec = s.item(id);
    if (rec == nullptr) return false;
    if (parent != kNone) {
        const ItemRec* p = s.item(parent);
        if (p == nullptr) return false;
        const ItemId owner = s.itemMore[id].owner;
        // A bone may move only under its owner or another bone of that owner, the same rule
        // createBone keeps.
        if (rec->kind == ItemKind::Bone && parent != owner &&
            (p->kind != ItemKind::Bone || s.itemMore[parent].owner != owner)) {
            return false;
        }
        // Only an item with children can end up above its new parent; without any, the walk
        // up would find nothing but is what makes building a deep hierarchy top-down quadratic.
        if (parent == id) return false;
        // Refuses to close a loop, which would leave the walks up the hierarchy without an end.
        // With 1 above 2 above 3, moving 1 under 3 walks 3, 2, 1 and meets the item itself.
        if (rec->firstChild != kNone) {
            for (ItemId up = parent; up != kNone; up = s.items[up].parent) {
                if (up == id) return false;
            }
        }
    } else if (rec->kind == ItemKind::Bone) {
        return false;
    }
    // Nothing moves, so neither revision grows and answers cached by structure stay valid.
    if (rec->parent == parent) return true;
    // siblingsOf reads the item's current parent, so the order matters: unlink from the old list,
    // change the parent, then ask again for the new list. The item lands by its id, not at the
    // end: 4 goes between 2 and 9.
    const auto before = s.siblingsOf(id);
    s.unlinkItem(before.first, before.second, Impl::Links::Siblings, id);
    rec->parent = parent;
    const auto after = s.siblingsOf(id);
    s.linkItem(after.first, after.second, Impl::Links::Siblings, id);
    s.restructured();
    return true;
}

bool Scene::rename(ItemId id, const std::string& name) {
    ItemRec* rec = impl_->item(id);
    if (rec == nullptr) return false;
    impl_->names[id] = cleanName(name);
    // A name counts as structure, so this also outdates the driver sources cached by structure
    // version.
    impl_->restructured();
    return true;
}

bool Scene::setRestLength(ItemId bone, double length) {
    ItemRec* rec = impl_->item(bone);
    if (rec == nullptr || rec->kind != ItemKind::Bone || !std::isfinite(length) || length < 0.0) {
        return false;
    }
    impl_->itemMore[bone].restLength = length;
    // A length is no part of the structure, so only the plain revision grows.
    impl_->changed();
    return true;
}

bool Scene::contains(ItemId id) const { return impl_->item(id) != nullptr; }
std::size_t Scene::itemCount() const { return impl_->liveCount; }

std::vector<ItemId> Scene::items() const {
    std::vector<ItemId> out;
    out.reserve(impl_->liveCount);
    // Starts at 1 because entry 0 of the tables belongs to no item.
    for (ItemId id = impl_->liveFrom(1); id != kNone; id = impl_->liveFrom(id + 1))
        out.push_back(id);
    return out;
}

ItemKind Scene::kind(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    // An unknown id reads as an object too; contains() tells the two apart.
    return rec ? rec->kind : ItemKind::Object;
}

const std::string& Scene::name(ItemId id) const { return impl_->item(id) != nullptr ? impl_->names[id] : kEmpty; }

ItemId Scene::parent(ItemId id) const { return impl_->parentOf(id); }

ItemId Scene::owner(ItemId id) const { return impl_->item(id) != nullptr ? impl_->itemMore[id].owner : kNone; }

double Scene::restLength(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    // The kind must be checked first: for other items the same storage holds list links.
    return rec && rec->kind == ItemKind::Bone ? impl_->itemMore[id].restLength : 0.0;
}

ItemId Scene::firstChild(ItemId parent) const { return impl_->firstChildOf(parent); }
ItemId Scene::nextChild(ItemId parent, ItemId previous) const { return impl_->nextChildOf(parent, previous); }

std::vector<ItemId> Scene::children(ItemId parent) const {
    std::vector<ItemId> out;
    // A parent of none lists the top-level items. Listed children are live, so their links are
    // read without a check.
    for (ItemId c = firstChild(parent); c != kNone; c = impl_->items[c].nextSibling)
        out.push_back(c);
    return out;
}

ItemId Scene::firstOfKind(ItemKind kind) const {
    const int k = static_cast<int>(kind);
    // Guards the array below, which has three entries; the bone kind is answered by the search
    // instead.
    if (k < 0 || k > 3) return kNone;
    if (kind != ItemKind::Bone) return impl_->itemsOfKind[k].first;
    // Bones are listed by their owners only: the first is looked for.
    for (ItemId id = impl_->liveFrom(1); id != kNone; id = impl_->liveFrom(id + 1)) {
        if (impl_->items[id].kind == ItemKind::Bone) return id;
    }
    return kNone;
}

// For a bone this stays among the bones of its object, so starting from firstOfKind(Bone) does not
// reach the bones of other objects.
ItemId Scene::nextOfKind(ItemId id) const { return impl_->nextOfKindOf(id); }
ItemId Scene::firstBone(ItemId object) const { return impl_->firstBoneOf(object); }

ItemId Scene::findItem(const std::string& name) const {
    // Looks at the items one by one, and the lowest id wins where names repeat. The sought text is
    // compared as given, while the stored names went through cleanName.
    for (ItemId id = impl_->liveFrom(1); id != kNone; id = impl_->liveFrom(id + 1)) {
        if (impl_->names[id] == name) return id;
    }
    return kNone;
}

std::size_t Scene::depth(ItemId id) const {
    // Counts the ancestors: 0 for a top-level item, and for an unknown id as well.
    std::size_t d = 0;
    if (impl_->item(id) == nullptr) return 0;
    for (ItemId up = impl_->items[id].parent; up != kNone; up = impl_->items[up].parent)
        ++d;
    return d;
}

EnvelopeId Scene::paramEnvelope(ItemId id, Param param, int component) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr || !validComponent(param, component)) return kNone;
    // The fifteen ids go by parameter, then component. With a first envelope of 16, parameter 2
    // and component 1 give 16 + 2 * 3 + 1 = 23.
    return impl_->itemMore[id].firstEnvelope + static_cast<EnvelopeId>(static_cast<int>(param) * 3 + component);
}

Vec3 Scene::keyedParam(ItemId id, Param param, double time) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr || !validComponent(param, 0)) return {};
    Vec3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = impl_->channelValue(*rec, static_cast<int>(param) * 3 + c, time);
    return out;
}

bool Scene::setParam(ItemId id, Param param, const Vec3& value, double time) {
    // The time is checked before the first key, so a bad one leaves all three channels untouched.
    if (impl_->item(id) == nullptr || !validComponent(param, 0) || !std::isfinite(time)) return false;
    for (int c = 0; c < 3; ++c)
        createKey(paramEnvelope(id, param, c), time, value[c]);
    return true;
}

const std::vector<ItemId>& Scene::selection() const { return impl_->selection; }

void Scene::setSelection(const std::vector<ItemId>& items) {
    std::vector<ItemId> chosen;
    // Repeats are found in a hash set: a file may select a million items.
    std::unordered_set<ItemId> seen;
    seen.reserve(items.size());
    for (const ItemId id : items) {
        // Keeps the order of first mention and skips unknown ids: 5, 3, 5 gives 5, 3. The result
        // is built apart from the old selection, so `items` may be the scene's own selection.
        if (impl_->item(id) != nullptr && seen.insert(id).second) chosen.push_back(id);
    }
    impl_->selection = std::move(chosen);
    impl_->changed();
}

void Scene::clearSelection() {
    impl_->selection.clear();
    impl_->changed();
}

std::uint64_t Scene::revision() const { return impl_->revision.load(std::memory_order_relaxed); }

void Scene::setConcurrentChanges(bool on) {
    Impl& s = *impl_;
    // Turned off first, so that the changed() below raises the revision instead of setting the
    // mark again. However many changes the turn held, the revision grows by one. The flag is a
    // plain bool, so no other thread may be changing the scene during this call.
    s.concurrentChanges = false;
    if (s.changedConcurrently.exchange(false, std::memory_order_relaxed)) s.changed();
    // A new turn: the blocks of ids threads took in an earlier one are given up.
    if (on) s.concurrentRound = nextStructureRevision();
    s.concurrentChanges = on;
}

std::uint64_t Scene::structureRevision() const { return impl_->structure; }

void Scene::setRemovalObserver(std::function<void(const std::vector<ItemId>&)> observer) {
    // There is one observer at a time: a new one replaces the old, and an empty function turns the
    // calls off.
    impl_->removalObserver = std::move(observer);
}

}  // namespace standin
