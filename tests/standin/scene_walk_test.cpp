// The lists the plug-in walks (children, top-level items, items of a kind, an object's bones,
// the top-level groups) against a plain model of the scene: after every change, each list is
// worked out again from the live items' parents, kinds and owners, in id order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "standin/scene.h"

namespace {

using standin::ItemId;
using standin::ItemKind;
using standin::kNone;
using standin::Scene;

struct ModelItem {
    ItemKind kind = ItemKind::Object;
    ItemId parent = kNone;
    ItemId owner = kNone;
};

// id -> item, so iteration is in id (creation) order.
using Model = std::map<ItemId, ModelItem>;

std::vector<ItemId> modelChildren(const Model& m, ItemId parent) {
    std::vector<ItemId> out;
    for (const auto& [id, item] : m) {
        if (item.parent == parent) out.push_back(id);
    }
    return out;
}

std::vector<ItemId> walkChildren(const Scene& s, ItemId parent) {
    std::vector<ItemId> out;
    for (ItemId c = s.firstChild(parent); c != kNone && out.size() <= 10000; c = s.nextChild(parent, c))
        out.push_back(c);
    return out;
}

std::vector<ItemId> walkKind(const Scene& s, ItemKind kind) {
    std::vector<ItemId> out;
    for (ItemId c = s.firstOfKind(kind); c != kNone && out.size() <= 10000; c = s.nextOfKind(c))
        out.push_back(c);
    return out;
}

void expectSceneMatches(const Scene& s, const Model& m, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(s.itemCount(), m.size());
    std::vector<ItemId> all;
    for (const auto& entry : m)
        all.push_back(entry.first);
    EXPECT_EQ(s.items(), all);
    EXPECT_EQ(walkChildren(s, kNone), modelChildren(m, kNone));
    EXPECT_EQ(s.children(kNone), modelChildren(m, kNone));
    for (const auto& [id, item] : m) {
        EXPECT_EQ(walkChildren(s, id), modelChildren(m, id)) << "children of " << id;
        EXPECT_EQ(s.parent(id), item.parent);
        if (item.kind == ItemKind::Object) {
            // An object's bones, as `first(BONE, object)` and `next` walk them.
            std::vector<ItemId> bones, walked;
            for (const auto& [b, bone] : m) {
                if (bone.owner == id) bones.push_back(b);
            }
            for (ItemId b = s.firstBone(id); b != kNone && walked.size() <= 10000; b = s.nextOfKind(b))
                walked.push_back(b);
            EXPECT_EQ(walked, bones) << "bones of " << id;
        }
    }
    for (const ItemKind kind : {ItemKind::Object, ItemKind::Light, ItemKind::Camera}) {
        std::vector<ItemId> ofKind;
        for (const auto& [id, item] : m) {
            if (item.kind == kind) ofKind.push_back(id);
        }
        EXPECT_EQ(walkKind(s, kind), ofKind) << "kind " << static_cast<int>(kind);
    }
    // The scene's first bone, whoever owns it.
    ItemId firstBone = kNone;
    for (const auto& [id, item] : m) {
        if (item.kind == ItemKind::Bone) {
            firstBone = id;
            break;
        }
    }
    EXPECT_EQ(s.firstOfKind(ItemKind::Bone), firstBone);
    // The top level of the channel groups lists the items' own groups in item order.
    std::vector<standin::GroupId> groups, walkedGroups;
    for (const auto& entry : m)
        groups.push_back(s.itemGroup(entry.first));
    for (standin::GroupId g = s.nextGroup(kNone, kNone); g != kNone && walkedGroups.size() <= 10000;
         g = s.nextGroup(kNone, g))
        walkedGroups.push_back(g);
    EXPECT_EQ(walkedGroups, groups);
}

TEST(StandinSceneWalk, ListsFollowAdditionsMovesAndRemovalsInIdOrder) {
    Scene s;
    Model m;
    std::mt19937 random(20270101);
    auto pick = [&](auto accept) {
        std::vector<ItemId> ids;
        for (const auto& [id, item] : m) {
            if (accept(id, item)) ids.push_back(id);
        }
        return ids.empty() ? kNone : ids[random() % ids.size()];
    };
    // Descendants of `top` in the model, `top` included.
    auto below = [&](ItemId top) {
        std::vector<ItemId> out{top};
        for (std::size_t i = 0; i < out.size(); ++i) {
            for (const ItemId c : modelChildren(m, out[i]))
                out.push_back(c);
        }
        return out;
    };
    auto isBelow = [&](ItemId item, ItemId top) {
        for (ItemId up = item; up != kNone; up = m.at(up).parent) {
            if (up == top) return true;
        }
        return false;
    };
    for (int step = 0; step < 600; ++step) {
        const unsigned what = random() % 10;
        std::string label = "step " + std::to_string(step) + ": ";
        if (what < 3 || m.size() < 3) {
            const auto kind = static_cast<ItemKind>(random() % 3);
            const ItemId parent = random() % 2 ? pick([](ItemId, const ModelItem&) { return true; }) : kNone;
            const ItemId id = s.createItem(kind, "i" + std::to_string(step), parent);
            ASSERT_NE(id, kNone);
            m[id] = {kind, parent, kNone};
            label += "item " + std::to_string(id);
        } else if (what < 5) {
            const ItemId owner = pick([](ItemId, const ModelItem& i) { return i.kind == ItemKind::Object; });
            if (owner == kNone) continue;
            const ItemId parent = pick([&](ItemId id, const ModelItem& i) { return id == owner || i.owner == owner; });
            const ItemId id = s.createBone(owner, "b" + std::to_string(step), parent);
            ASSERT_NE(id, kNone);
            m[id] = {ItemKind::Bone, parent, owner};
            label += "bone " + std::to_string(id);
        } else if (what < 8) {
            // An older item under a parent whose children may be newer: it goes among them by id.
            const ItemId item = pick([](ItemId, const ModelItem& i) { return i.kind != ItemKind::Bone; });
            const ItemId parent = random() % 4 == 0 ? kNone : pick([&](ItemId id, const ModelItem& i) {
                return i.kind != ItemKind::Bone && !isBelow(id, item);
            });
            if (item == kNone) continue;
            ASSERT_TRUE(s.setParent(item, parent));
            m[item].parent = parent;
            label += "move " + std::to_string(item) + " under " + std::to_string(parent);
        } else {
            const ItemId item = pick([](ItemId, const ModelItem&) { return true; });
            ASSERT_TRUE(s.removeItem(item));
            for (const ItemId gone : below(item))
                m.erase(gone);
            // An object's bones go with it: they are all below it.
            label += "remove " + std::to_string(item);
        }
        expectSceneMatches(s, m, label);
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

TEST(StandinSceneWalk, AStepFromAnItemOfAnotherListEndsTheWalk) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "a");
    const ItemId b = s.createItem(ItemKind::Object, "b");
    const ItemId c = s.createItem(ItemKind::Object, "c", a);
    const ItemId d = s.createItem(ItemKind::Object, "d", a);
    const ItemId bone = s.createBone(a, "bone");
    struct Case {
        const char* what;
        ItemId parent, previous, next;
    };
    const Case cases[] = {
        {"a child of a from the top level", kNone, c, kNone},
        {"a top-level item among a's children", a, b, kNone},
        {"a child of a among b's", b, c, kNone},
        {"a child of a among a's", a, c, d},
        {"the last child", a, bone, kNone},
        {"none starts the list", a, kNone, c},
        {"an unknown parent", 999, c, kNone},
        {"an unknown previous item", a, 999, kNone},
    };
    for (const Case& k : cases)
        EXPECT_EQ(s.nextChild(k.parent, k.previous), k.next) << k.what;
    // A removed item no longer continues the list it was in.
    ASSERT_TRUE(s.removeItem(c));
    EXPECT_EQ(s.nextChild(a, c), kNone);
    EXPECT_EQ(s.firstChild(a), d);
}

}  // namespace

namespace {

using standin::EnvelopeId;
using standin::GroupId;

std::vector<EnvelopeId> walkEnvelopes(const Scene& s, GroupId g) {
    std::vector<EnvelopeId> out;
    for (EnvelopeId e = s.nextEnvelope(g, kNone); e != kNone && out.size() <= 1000; e = s.nextEnvelope(g, e))
        out.push_back(e);
    return out;
}

// An item's group lists its fifteen parameter channels, then the envelopes made in it, in order;
// the parameter channels have no record of their own until they get keys.
TEST(StandinSceneWalk, AnItemGroupListsItsParameterChannelsThenThoseMadeInIt) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "a");
    const ItemId b = s.createItem(ItemKind::Object, "b");
    const GroupId ga = s.itemGroup(a);
    const EnvelopeId first = s.createEnvelope(ga, "first");
    const EnvelopeId second = s.createEnvelope(ga, "second");
    const EnvelopeId third = s.createEnvelope(ga, "third");
    std::vector<EnvelopeId> want;
    for (int slot = 0; slot < standin::kChannelsPerItem; ++slot)
        want.push_back(s.paramEnvelope(a, static_cast<standin::Param>(slot / 3), slot % 3));
    want.insert(want.end(), {first, second, third});
    EXPECT_EQ(walkEnvelopes(s, ga), want);
    for (const EnvelopeId e : want)
        EXPECT_EQ(s.envelopeGroup(e), ga);
    EXPECT_EQ(s.envelopeName(want[14]), "PivotRotation.B");
    EXPECT_EQ(s.findEnvelope(ga, "Scale.Y"), s.paramEnvelope(a, standin::Param::Scale, 1));
    EXPECT_EQ(s.findEnvelope(ga, "second"), second);
    // An envelope of another group does not continue this one's list.
    EXPECT_EQ(s.nextEnvelope(ga, s.paramEnvelope(b, standin::Param::Position, 0)), kNone);
    EXPECT_EQ(s.nextEnvelope(s.itemGroup(b), first), kNone);
    // Parameter channels stay; one made in the group goes from the middle of the list.
    EXPECT_FALSE(s.destroyEnvelope(want[3]));
    ASSERT_TRUE(s.destroyEnvelope(second));
    want.erase(std::find(want.begin(), want.end(), second));
    EXPECT_EQ(walkEnvelopes(s, ga), want);
    EXPECT_EQ(s.resolve({"a", {}, "third"}), third);
    EXPECT_EQ(s.resolve({"a", {}, "Rotation.H"}), s.paramEnvelope(a, standin::Param::Rotation, 0));
    // A group without envelopes of its own lists none; an item's group without any lists its 15.
    EXPECT_TRUE(walkEnvelopes(s, s.createGroup(ga, "empty")).empty());
    EXPECT_EQ(walkEnvelopes(s, s.itemGroup(b)).size(), 15u);
}

// The keys of a removed item's channels go with it: an item made afterwards, which may take over
// what the removed one kept of its channels, starts without keys and with its defaults.
TEST(StandinSceneWalk, AnItemMadeAfterARemovalStartsWithoutKeys) {
    Scene s;
    const ItemId keyed = s.createItem(ItemKind::Object, "keyed");
    const EnvelopeId x = s.paramEnvelope(keyed, standin::Param::Position, 0);
    const EnvelopeId sy = s.paramEnvelope(keyed, standin::Param::Scale, 1);
    ASSERT_NE(s.createKey(x, 0.0, 1.0), kNone);
    ASSERT_NE(s.createKey(x, 1.0, 3.0), kNone);
    const standin::KeyId sk = s.createKey(sy, 0.0, 5.0);
    EXPECT_EQ(s.envelopeValue(x, 0.5), 2.0);
    EXPECT_EQ(s.keyedParam(keyed, standin::Param::Scale, 0.0).y, 5.0);
    ASSERT_TRUE(s.removeItem(keyed));
    EXPECT_EQ(s.keyCount(x), 0u);
    standin::KeyData gone;
    EXPECT_FALSE(s.keyData(sy, sk, gone));
    const ItemId fresh = s.createItem(ItemKind::Object, "fresh");
    EXPECT_FALSE(s.hasAnimatedChannels(fresh));
    const standin::Vec3 scale = s.keyedParam(fresh, standin::Param::Scale, 0.5);
    EXPECT_EQ(scale.x, 1.0);
    EXPECT_EQ(scale.y, 1.0);
    const EnvelopeId fx = s.paramEnvelope(fresh, standin::Param::Position, 0);
    EXPECT_EQ(s.keyCount(fx), 0u);
    EXPECT_EQ(s.envelopeValue(fx, 0.5), 0.0);
    // Its first key makes a fresh channel of one key, not a span kept from before.
    ASSERT_NE(s.createKey(fx, 0.0, 7.0), kNone);
    EXPECT_EQ(s.envelopeValue(fx, 0.5), 7.0);
    EXPECT_EQ(s.keyedParam(fresh, standin::Param::Position, 0.5).x, 7.0);
}

}  // namespace
