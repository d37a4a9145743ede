// Scene: timing, items, hierarchy, parameters and selection.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "standin/handles.h"
#include "standin/scene.h"
#include "standin/scene_impl.h"

namespace standin {

namespace {

const std::string kEmpty;

bool validComponent(Param param, int component) {
    const int p = static_cast<int>(param);
    return p >= 0 && p < kParamCount && component >= 0 && component <= 2;
}

}  // namespace

Scene::Scene() : impl_(std::make_unique<Impl>()) {}
Scene::~Scene() = default;
Scene::Scene(Scene&&) noexcept = default;
Scene& Scene::operator=(Scene&&) noexcept = default;

double Scene::fps() const { return impl_->fps; }

bool Scene::setFps(double fps) {
    if (!std::isfinite(fps) || fps <= 0.0 || fps > kMaxFps) return false;
    impl_->fps = fps;
    impl_->changed();
    return true;
}

std::int32_t Scene::firstFrame() const { return impl_->firstFrame; }
std::int32_t Scene::lastFrame() const { return impl_->lastFrame; }

bool Scene::setFrameRange(std::int32_t first, std::int32_t last) {
    if (first > last || first < -kMaxFrame || last > kMaxFrame) return false;
    impl_->firstFrame = first;
    impl_->lastFrame = last;
    impl_->changed();
    return true;
}

const std::optional<BakedSpan>& Scene::bakedSpan() const { return impl_->bakedSpan; }

bool Scene::setBakedSpan(const std::optional<BakedSpan>& span) {
    if (span && !(std::isfinite(span->from) && std::isfinite(span->to) && std::isfinite(span->spacing) &&
                  span->from <= span->to && span->spacing > 0.0))
        return false;
    impl_->bakedSpan = span;
    return true;
}

void Scene::Impl::linkItem(ItemList& list, ItemLinks ItemRec::*member, ItemId id) {
    ItemId before = list.last;
    while (before != kNone && before > id)
        before = (items[before].*member).prev;
    ItemLinks& links = items[id].*member;
    links.prev = before;
    links.next = before != kNone ? (items[before].*member).next : list.first;
    if (links.next != kNone)
        (items[links.next].*member).prev = id;
    else
        list.last = id;
    if (before != kNone)
        (items[before].*member).next = id;
    else
        list.first = id;
}

void Scene::Impl::unlinkItem(ItemList& list, ItemLinks ItemRec::*member, ItemId id) {
    ItemLinks& links = items[id].*member;
    if (links.prev != kNone)
        (items[links.prev].*member).next = links.next;
    else
        list.first = links.next;
    if (links.next != kNone)
        (items[links.next].*member).prev = links.prev;
    else
        list.last = links.prev;
    links = ItemLinks{};
}

ItemId Scene::createItem(ItemKind kind, const std::string& name, ItemId parent) {
    Impl& s = *impl_;
    if (kind != ItemKind::Object && kind != ItemKind::Light && kind != ItemKind::Camera) return kNone;
    if (parent != kNone && s.item(parent) == nullptr) return kNone;
    const ItemId id = s.newItem(kind, name);
    if (id == kNone) return kNone;
    if (parent != kNone) setParent(id, parent);
    return id;
}

void Scene::reserveItems(std::size_t count) {
    Impl& s = *impl_;
    count = std::min<std::size_t>(count, kMaxHandleId);
    s.items.reserve(s.items.size() + count);
    s.groups.reserve(s.groups.size() + count);
    s.envelopes.reserve(s.envelopes.size() + count * kChannelsPerItem);
}

ItemId Scene::Impl::newItem(ItemKind kind, const std::string& name) {
    if (items.size() > kMaxHandleId) return kNone;
    const auto id = static_cast<ItemId>(items.size());
    items.emplace_back();
    ItemRec& rec = items.back();
    rec.alive = true;
    rec.kind = kind;
    rec.name = cleanName(name);
    rec.group = newGroup(kNone, std::string(), id);
    for (int slot = 0; slot < kChannelsPerItem; ++slot) {
        const EnvelopeId env = newEnvelope(items[id].group, std::string(), static_cast<std::int8_t>(slot));
        if (slot == 0) items[id].firstEnvelope = env;
    }
    linkItem(liveItems, &ItemRec::live, id);
    ++liveCount;
    linkItem(itemsOfKind[static_cast<int>(kind)], &ItemRec::ofKind, id);
    linkItem(topItems, &ItemRec::sibling, id);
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
    if (parent != owner && (parentRec->kind != ItemKind::Bone || parentRec->owner != owner)) return kNone;
    const ItemId id = s.newItem(ItemKind::Bone, name);
    if (id == kNone) return kNone;
    ItemRec& rec = s.items[id];
    rec.owner = owner;
    rec.restLength = restLength;
    s.linkItem(s.items[owner].bones, &ItemRec::ofOwner, id);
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
        for (ItemId c = s.items[cur].children.last; c != kNone; c = s.items[c].sibling.prev)
            stack.push_back(c);
    }
    // Only the top of the removed items leaves a list of siblings that stays: the others' lists
    // go with them. The lists of every item of a kind, of all items and of a staying owner's
    // bones keep the items that stay.
    s.unlinkItem(s.siblingsOf(id), &ItemRec::sibling, id);
    for (const ItemId cur : removed) {
        ItemRec& rec = s.items[cur];
        if (rec.kind == ItemKind::Bone && s.item(rec.owner) != nullptr)
            s.unlinkItem(s.items[rec.owner].bones, &ItemRec::ofOwner, cur);
        s.unlinkItem(s.itemsOfKind[static_cast<int>(rec.kind)], &ItemRec::ofKind, cur);
        s.unlinkItem(s.liveItems, &ItemRec::live, cur);
        --s.liveCount;
        for (int slot = 0; slot < kChannelsPerItem; ++slot) {
            if (rec.drivenMask & (1u << slot)) s.drivers.erase(driverKey(cur, slot));
        }
        s.dropGroup(rec.group);
        s.dropChannelState(rec);
        // Marked gone at once, so that a bone further on sees that its owner went as well.
        rec.alive = false;
    }
    for (const ItemId cur : removed)
        s.items[cur] = ItemRec{};
    std::erase_if(s.selection, [&](ItemId sel) { return s.item(sel) == nullptr; });
    s.restructured();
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
        if (rec->kind == ItemKind::Bone && parent != rec->owner &&
            (p->kind != ItemKind::Bone || p->owner != rec->owner)) {
            return false;
        }
        // Only an item with children can end up above its new parent; without any, the walk
        // up would find nothing but is what makes building a deep hierarchy top-down quadratic.
        if (parent == id) return false;
        if (rec->children.first != kNone) {
            for (ItemId up = parent; up != kNone; up = s.items[up].parent) {
                if (up == id) return false;
            }
        }
    } else if (rec->kind == ItemKind::Bone) {
        return false;
    }
    if (rec->parent == parent) return true;
    s.unlinkItem(s.siblingsOf(id), &ItemRec::sibling, id);
    rec->parent = parent;
    s.linkItem(s.siblingsOf(id), &ItemRec::sibling, id);
    s.restructured();
    return true;
}

bool Scene::rename(ItemId id, const std::string& name) {
    ItemRec* rec = impl_->item(id);
    if (rec == nullptr) return false;
    rec->name = cleanName(name);
    impl_->restructured();
    return true;
}

bool Scene::setRestLength(ItemId bone, double length) {
    ItemRec* rec = impl_->item(bone);
    if (rec == nullptr || rec->kind != ItemKind::Bone || !std::isfinite(length) || length < 0.0) {
        return false;
    }
    rec->restLength = length;
    impl_->changed();
    return true;
}

bool Scene::contains(ItemId id) const { return impl_->item(id) != nullptr; }
std::size_t Scene::itemCount() const { return impl_->liveCount; }

std::vector<ItemId> Scene::items() const {
    std::vector<ItemId> out;
    out.reserve(impl_->liveCount);
    for (ItemId id = impl_->liveItems.first; id != kNone; id = impl_->items[id].live.next)
        out.push_back(id);
    return out;
}

ItemKind Scene::kind(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    return rec ? rec->kind : ItemKind::Object;
}

const std::string& Scene::name(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    return rec ? rec->name : kEmpty;
}

ItemId Scene::parent(ItemId id) const { return impl_->parentOf(id); }

ItemId Scene::owner(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    return rec ? rec->owner : kNone;
}

double Scene::restLength(ItemId id) const {
    const ItemRec* rec = impl_->item(id);
    return rec ? rec->restLength : 0.0;
}

ItemId Scene::firstChild(ItemId parent) const { return impl_->firstChildOf(parent); }
ItemId Scene::nextChild(ItemId parent, ItemId previous) const { return impl_->nextChildOf(parent, previous); }

std::vector<ItemId> Scene::children(ItemId parent) const {
    std::vector<ItemId> out;
    for (ItemId c = firstChild(parent); c != kNone; c = impl_->items[c].sibling.next)
        out.push_back(c);
    return out;
}

ItemId Scene::firstOfKind(ItemKind kind) const {
    const int k = static_cast<int>(kind);
    if (k < 0 || k > 3) return kNone;
    return impl_->itemsOfKind[k].first;
}

ItemId Scene::nextOfKind(ItemId id) const { return impl_->nextOfKindOf(id); }
ItemId Scene::firstBone(ItemId object) const { return impl_->firstBoneOf(object); }

ItemId Scene::findItem(const std::string& name) const {
    for (ItemId id = impl_->liveItems.first; id != kNone; id = impl_->items[id].live.next) {
        if (impl_->items[id].name == name) return id;
    }
    return kNone;
}

std::size_t Scene::depth(ItemId id) const {
    std::size_t d = 0;
    if (impl_->item(id) == nullptr) return 0;
    for (ItemId up = impl_->items[id].parent; up != kNone; up = impl_->items[up].parent)
        ++d;
    return d;
}

EnvelopeId Scene::paramEnvelope(ItemId id, Param param, int component) const {
    const ItemRec* rec = impl_->item(id);
    if (rec == nullptr || !validComponent(param, component)) return kNone;
    return rec->firstEnvelope + static_cast<EnvelopeId>(static_cast<int>(param) * 3 + component);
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
    s.concurrentChanges = false;
    if (s.changedConcurrently.exchange(false, std::memory_order_relaxed)) s.changed();
    // A new turn: the blocks of ids threads took in an earlier one are given up.
    if (on) s.concurrentRound = nextStructureRevision();
    s.concurrentChanges = on;
}

std::uint64_t Scene::structureRevision() const { return impl_->structure; }

void Scene::setRemovalObserver(std::function<void(const std::vector<ItemId>&)> observer) {
    impl_->removalObserver = std::move(observer);
}

}  // namespace standin
