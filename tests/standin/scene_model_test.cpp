// Items, hierarchy, removal and the selection of the scene model.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "standin/scene.h"

namespace {

using standin::ItemId;
using standin::ItemKind;
using standin::kNone;
using standin::Scene;

// Walks the way a plugin would, handing the previous child back to get the next one. With kNone as
// the parent it lists the top-level items. The loop ends only when nextChild answers kNone.
std::vector<ItemId> walkChildren(const Scene& s, ItemId parent) {
    std::vector<ItemId> out;
    for (ItemId c = s.firstChild(parent); c != kNone; c = s.nextChild(parent, c))
        out.push_back(c);
    return out;
}

// B is created before C and D but joins A after them, which tells creation order apart from the
// order of joining.
TEST(StandinSceneItems, CreationOrderListsChildrenTopItemsAndKinds) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "A");
    const ItemId light = s.createItem(ItemKind::Light, "L");
    const ItemId b = s.createItem(ItemKind::Object, "B");
    const ItemId c = s.createItem(ItemKind::Camera, "C", a);
    const ItemId d = s.createItem(ItemKind::Object, "D", a);
    // Moving an earlier item under A puts it before the later child: lists follow creation order.
    ASSERT_TRUE(s.setParent(b, a));
    EXPECT_EQ(walkChildren(s, a), (std::vector<ItemId>{b, c, d}));
    // B has left the top level, and C and D never were there, since they were created with a
    // parent.
    EXPECT_EQ(walkChildren(s, kNone), (std::vector<ItemId>{a, light}));
    EXPECT_EQ(s.firstOfKind(ItemKind::Object), a);
    // The walk by kind ignores the hierarchy: it runs from top-level A to its children B and D and
    // passes over the light and the camera.
    EXPECT_EQ(s.nextOfKind(a), b);
    EXPECT_EQ(s.nextOfKind(b), d);
    EXPECT_EQ(s.nextOfKind(d), kNone);
    EXPECT_EQ(s.firstOfKind(ItemKind::Light), light);
    EXPECT_EQ(s.depth(c), 1u);
    EXPECT_EQ(s.findItem("D"), d);
    EXPECT_EQ(s.findItem("nobody"), kNone);
}

// Two objects with bones of their own are needed here, so that bones of one can be offered to the
// other as foreign parents.
TEST(StandinSceneItems, BonesBelongToTheirObject) {
    Scene s;
    const ItemId obj = s.createItem(ItemKind::Object, "Obj");
    const ItemId other = s.createItem(ItemKind::Object, "Other");
    const ItemId b1 = s.createBone(obj, "B1", kNone, 2.0);
    const ItemId b2 = s.createBone(obj, "B2", b1, 1.5);
    const ItemId foreign = s.createBone(other, "F");
    // B1 was created with kNone as its parent, which for a bone means its owner, not the top
    // level.
    EXPECT_EQ(s.parent(b1), obj);
    EXPECT_EQ(s.owner(b2), obj);
    EXPECT_DOUBLE_EQ(s.restLength(b2), 1.5);
    EXPECT_EQ(s.firstBone(obj), b1);
    EXPECT_EQ(s.nextOfKind(b1), b2);
    EXPECT_EQ(s.nextOfKind(b2), kNone);  // the next bone of the same object only
    EXPECT_EQ(s.firstBone(other), foreign);
    // A bone's parent is its object or one of the object's bones.
    EXPECT_FALSE(s.setParent(b2, other));
    EXPECT_FALSE(s.setParent(b2, foreign));
    // Unlike other items, a bone cannot be moved to the top level, because there it would have
    // neither its object nor one of that object's bones above it.
    EXPECT_FALSE(s.setParent(b2, kNone));
    // Only an object can own bones. A bone that should hang under B1 is created with obj as owner
    // and B1 as parent, as B2 is above.
    EXPECT_EQ(s.createBone(b1, "BoneOfBone"), kNone);
    EXPECT_EQ(s.createBone(obj, "Bad", foreign), kNone);
    EXPECT_EQ(s.createBone(obj, "Negative", kNone, -1.0), kNone);
    // createItem takes no owner, so a bone made this way would belong to no object.
    EXPECT_EQ(s.createItem(ItemKind::Bone, "NotThisWay"), kNone);
    EXPECT_FALSE(s.setRestLength(obj, 1.0));
}

// Starts with A over B over C. A cannot go under C while C is its descendant. Once C is moved to
// the top the same request is legal, and the chain becomes C over A over B.
TEST(StandinSceneItems, ReparentingRefusesCycles) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "A");
    const ItemId b = s.createItem(ItemKind::Object, "B", a);
    const ItemId c = s.createItem(ItemKind::Object, "C", b);
    EXPECT_FALSE(s.setParent(a, c));
    EXPECT_FALSE(s.setParent(a, a));
    EXPECT_TRUE(s.setParent(c, kNone));
    EXPECT_TRUE(s.setParent(a, c));
    EXPECT_EQ(s.parent(a), c);
    // A has moved under C, so C is the only item left at the top level.
    EXPECT_EQ(walkChildren(s, kNone), (std::vector<ItemId>{c}));
}

// Leaves (items without children) may go under anything but themselves; items with children
// never under one of their descendants, also once other children have come and gone.
TEST(StandinSceneItems, ReparentingLeavesAndInnerItemsFollowsTheHierarchy) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "A");
    const ItemId b = s.createItem(ItemKind::Object, "B", a);
    const ItemId c = s.createItem(ItemKind::Object, "C", b);
    const ItemId leaf = s.createItem(ItemKind::Object, "Leaf");
    const ItemId bone = s.createBone(c, "Bone");
    const ItemId bone2 = s.createBone(c, "Bone2", bone);
    // One reparenting request. The field parentAfter is what parent must answer afterwards: the
    // new parent if the request was accepted, the unchanged old one if it was refused.
    struct Case {
        const char* what;
        ItemId item, parent;
        bool accepted;
        ItemId parentAfter;
    };
    // The rows run in order on one scene, and each starts from the hierarchy the rows before it
    // left, so they cannot be reordered or removed singly. At the start A holds B, B holds C, C
    // holds Bone and Bone holds Bone2, with Leaf at the top. Moving B under Leaf, for example, is
    // what makes Leaf an inner item for the next row and leaves A without children.
    const Case cases[] = {
        {"leaf under itself", leaf, leaf, false, kNone},
        {"leaf bone under itself", bone2, bone2, false, bone},
        {"leaf under the deepest item", leaf, bone2, true, bone2},
        {"leaf back to the top", leaf, kNone, true, kNone},
        {"inner item under its grandchild", a, c, false, kNone},
        {"inner item under its child", b, c, false, a},
        {"inner item under a leaf elsewhere", b, leaf, true, leaf},
        {"that leaf, now inner, under its descendant", leaf, c, false, kNone},
        {"bone with a child bone under that child", bone, bone2, false, c},
        {"child bone to its owner", bone2, c, true, c},
        {"former inner bone, a leaf now, under its former child", bone, bone2, true, bone2},
        {"owner under its bone", c, bone2, false, b},
    };
    for (const Case& k : cases) {
        // The return value alone is not enough: a refused call could still have changed the link,
        // so the parent is read back as well.
        EXPECT_EQ(s.setParent(k.item, k.parent), k.accepted) << k.what;
        EXPECT_EQ(s.parent(k.item), k.parentAfter) << k.what;
    }
    // Follows the parents of each item up to the top. The step limit matters if a cycle exists:
    // the walk then stops at itemCount + 1 and fails the check below instead of running forever.
    for (const ItemId id : s.items()) {
        std::size_t steps = 0;
        for (ItemId up = s.parent(id); up != kNone && steps <= s.itemCount(); up = s.parent(up))
            ++steps;
        EXPECT_LE(steps, s.itemCount()) << "a cycle through item " << id;
    }
}

// Removes B, which takes its bone along while its parent A stays. The selection held the bone,
// Keep and A, so it must lose its first entry and keep the order of the other two.
TEST(StandinSceneItems, RemovalTakesDescendantsAndTellsTheObserver) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "A");
    const ItemId b = s.createItem(ItemKind::Object, "B", a);
    const ItemId bone = s.createBone(b, "Bone");
    const ItemId keep = s.createItem(ItemKind::Object, "Keep");
    s.setSelection({bone, keep, a});
    std::vector<ItemId> heard;
    // The observer overwrites heard, so it holds the last call only. The full list compared below
    // therefore has to arrive in one call, with B before its bone.
    s.setRemovalObserver([&](const std::vector<ItemId>& removed) { heard = removed; });
    // Fetched before the removal, because itemGroup answers kNone for an item that is gone.
    const standin::GroupId boneGroup = s.itemGroup(bone);
    ASSERT_TRUE(s.removeItem(b));
    EXPECT_EQ(heard, (std::vector<ItemId>{b, bone}));
    EXPECT_FALSE(s.contains(b));
    EXPECT_FALSE(s.contains(bone));
    EXPECT_FALSE(s.containsGroup(boneGroup));
    EXPECT_EQ(s.firstChild(a), kNone);
    EXPECT_EQ(s.selection(), (std::vector<ItemId>{keep, a}));
    EXPECT_EQ(s.itemCount(), 2u);
    // Ids are not reused, so the old handle stays unknown.
    const ItemId fresh = s.createItem(ItemKind::Object, "Fresh");
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, bone);
    EXPECT_FALSE(s.removeItem(b));
}

// A plugin may keep a handle to an item that no longer exists, so queries with unknown ids answer
// with empty values, and changes are refused.
TEST(StandinSceneItems, UnknownIdsAreAnsweredWithDefaults) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Light, "A");
    for (const ItemId bad : {kNone, ItemId{9999}, ItemId{0x0FFFFFFF}}) {
        EXPECT_FALSE(s.contains(bad));
        EXPECT_EQ(s.name(bad), "");
        EXPECT_EQ(s.parent(bad), kNone);
        // kNone is replaced by another unknown id here, because firstChild(kNone) is a valid
        // question: it starts the walk over the top-level items and would return A.
        EXPECT_EQ(s.firstChild(bad == kNone ? ItemId{12345} : bad), kNone);
        EXPECT_EQ(s.nextChild(a, bad), kNone);
        EXPECT_EQ(s.nextOfKind(bad), kNone);
        EXPECT_EQ(s.itemGroup(bad), kNone);
        EXPECT_EQ(s.paramEnvelope(bad, standin::Param::Position, 0), kNone);
        EXPECT_FALSE(s.setParent(bad, kNone));
        EXPECT_FALSE(s.rename(bad, "x"));
        EXPECT_EQ(s.restLength(bad), 0.0);
        EXPECT_EQ(s.keyedParam(bad, standin::Param::Scale, 0.0), (standin::Vec3{}));
    }
    // An unknown parent makes creation fail. The item is not placed at the top level instead.
    EXPECT_EQ(s.createItem(ItemKind::Object, "child of nobody", 777), kNone);
    // Unknown ids and repeats are dropped one by one, and the valid rest is still selected.
    s.setSelection({kNone, 4242, a, a});
    EXPECT_EQ(s.selection(), (std::vector<ItemId>{a}));
}

// A recursive walk would need a stack frame for each of the 10000 levels, so building, the cycle
// check and removal are all tried on one long chain.
TEST(StandinSceneItems, DeepHierarchyBuildsWalksAndRemovesWithoutRecursion) {
    Scene s;
    constexpr int kDepth = 10000;
    ItemId parent = s.createItem(ItemKind::Object, "Root");
    const ItemId root = parent;
    // Starts at 1 because Root is already the first of the 10000 items. The deepest one therefore
    // has a depth of 9999.
    for (int i = 1; i < kDepth; ++i)
        parent = s.createItem(ItemKind::Object, "N", parent);
    EXPECT_EQ(s.depth(parent), static_cast<std::size_t>(kDepth - 1));
    EXPECT_FALSE(s.setParent(root, parent));  // the cycle check walks the whole chain
    ASSERT_TRUE(s.removeItem(root));
    EXPECT_EQ(s.itemCount(), 0u);
}

// The count includes Top, hence 100001. The walk asks nextChild for each of the 100000 children,
// so an implementation that searched from the first child every time would take billions of steps
// and slow this test badly.
TEST(StandinSceneItems, HundredThousandItems) {
    Scene s;
    const ItemId top = s.createItem(ItemKind::Object, "Top");
    for (int i = 0; i < 100000; ++i)
        s.createItem(ItemKind::Object, "Item", top);
    EXPECT_EQ(s.itemCount(), 100001u);
    std::size_t count = 0;
    for (ItemId c = s.firstChild(top); c != kNone; c = s.nextChild(top, c))
        ++count;
    EXPECT_EQ(count, 100000u);
}

// Each item gets 15 envelopes, three for each of five parameters, and the walk must list them in
// this fixed order. The names are what drivers and scene files use to refer to a channel.
TEST(StandinSceneItems, ItemChannelsAreNamedLikeTheHost) {
    Scene s;
    const ItemId a = s.createItem(ItemKind::Object, "Arm");
    const standin::GroupId g = s.itemGroup(a);
    EXPECT_EQ(s.groupName(g), "Arm");
    EXPECT_EQ(s.groupItem(g), a);
    std::vector<std::string> names;
    for (auto e = s.nextEnvelope(g, kNone); e != kNone; e = s.nextEnvelope(g, e))
        names.push_back(s.envelopeName(e));
    EXPECT_EQ(names, (std::vector<std::string>{"Position.X", "Position.Y", "Position.Z", "Rotation.H", "Rotation.P",
                                               "Rotation.B", "Scale.X", "Scale.Y", "Scale.Z", "Pivot.X", "Pivot.Y",
                                               "Pivot.Z", "PivotRotation.H", "PivotRotation.P", "PivotRotation.B"}));
    // Without any keys the scale is 1 on each axis, not 0, so a new item keeps its size.
    EXPECT_EQ(s.keyedParam(a, standin::Param::Scale, 3.0), (standin::Vec3{1, 1, 1}));
    // Renaming the item renames its group; the parameter envelopes and own group stay.
    s.rename(a, "Leg");
    EXPECT_EQ(s.groupName(g), "Leg");
    // These envelopes and the item's own group cannot be destroyed through the channel calls. They
    // go only with the item, so paramEnvelope stays valid as long as the item exists.
    EXPECT_FALSE(s.destroyEnvelope(s.paramEnvelope(a, standin::Param::Position, 0)));
    EXPECT_FALSE(s.destroyGroup(g));
}

// Loose is created before A, yet A's group must come first at the top level, so this list does not
// follow creation order alone.
TEST(StandinSceneChannels, GroupsNestAndTheTopLevelListsItemGroupsFirst) {
    Scene s;
    const standin::GroupId loose = s.createGroup(kNone, "Loose");
    const ItemId a = s.createItem(ItemKind::Object, "A");
    const standin::GroupId sub = s.createGroup(s.itemGroup(a), "Sub");
    const standin::GroupId inner = s.createGroup(sub, "Inner");
    const standin::EnvelopeId env = s.createEnvelope(inner, "E");
    std::vector<standin::GroupId> top;
    for (auto g = s.nextGroup(kNone, kNone); g != kNone; g = s.nextGroup(kNone, g))
        top.push_back(g);
    EXPECT_EQ(top, (std::vector<standin::GroupId>{s.itemGroup(a), loose}));
    EXPECT_EQ(s.nextGroup(s.itemGroup(a), kNone), sub);
    EXPECT_EQ(s.nextGroup(sub, kNone), inner);
    EXPECT_EQ(s.nextGroup(sub, inner), kNone);
    EXPECT_EQ(s.nextGroup(sub, loose), kNone);  // a previous group of another parent ends the walk
    EXPECT_EQ(s.resolve({"A", {"Sub", "Inner"}, "E"}), env);
    // With an empty item name the path starts at the top-level groups, where A's own group is
    // found under the name of its item. Both spellings lead to the same envelope.
    EXPECT_EQ(s.resolve({"", {"A", "Sub", "Inner"}, "E"}), env);
    // The path has to be complete: E lies in Inner, and resolve does not search below Sub for it.
    EXPECT_EQ(s.resolve({"A", {"Sub"}, "E"}), kNone);
    EXPECT_EQ(s.resolve({"A", {}, "Position.Y"}), s.paramEnvelope(a, standin::Param::Position, 1));
    // Destroying a group takes along its subgroups and their envelopes.
    ASSERT_TRUE(s.destroyGroup(sub));
    EXPECT_FALSE(s.containsGroup(inner));
    EXPECT_FALSE(s.containsEnvelope(env));
    // kNone is a valid parent for a group, where it means the top level, but an envelope always
    // needs a group to hold it.
    EXPECT_EQ(s.createEnvelope(kNone, "Nowhere"), kNone);
    // The id of a destroyed group is refused. Treating it like kNone would put the new group at
    // the top level unnoticed.
    EXPECT_EQ(s.createGroup(sub, "InDeadGroup"), kNone);
}

}  // namespace

namespace {

// The scene refuses what a scene file could not hold, so every scene saves and reads back.
TEST(StandinSceneLimits, RefusesWhatAFileCannotHold) {
    Scene s;
    // The explicit length of 8 covers three letters, the NUL and four more letters. Without it the
    // string would already end at the NUL before the scene saw it.
    const ItemId a = s.createItem(ItemKind::Object, std::string("Cut\0Here", 8));
    EXPECT_EQ(s.name(a), "Cut");
    EXPECT_EQ(s.name(s.createItem(ItemKind::Object, std::string(70000, 'n'))).size(), standin::kMaxNameBytes);
    EXPECT_FALSE(s.setFps(0.0));
    EXPECT_FALSE(s.setFps(1e6));
    // The last frame fits in a 32-bit int, so the refusal comes from the scene's own limit and not
    // from an overflow.
    EXPECT_FALSE(s.setFrameRange(0, 2000000000));
    const standin::EnvelopeId e = s.paramEnvelope(a, standin::Param::Position, 0);
    // This call and the two refused ones with Tcb keys below put one number outside -1..1, in the
    // first, second and third place after the shape, so each of the three is checked through a
    // different function.
    EXPECT_EQ(s.createKey(e, {0.0, 1.0, standin::KeyShape::Tcb, 1.5}), kNone);
    // A cast can give the enum a value that is not among its named shapes, so the shape must be
    // checked at run time.
    EXPECT_EQ(s.createKey(e, {0.0, 1.0, static_cast<standin::KeyShape>(7)}), kNone);
    const standin::KeyId k = s.createKey(e, 0.0, 1.0);
    EXPECT_FALSE(s.setKeyShape(e, k, standin::KeyShape::Tcb, 0.0, -2.0));
    EXPECT_FALSE(s.setKeys(e, {{0.0, 1.0, standin::KeyShape::Tcb, 0.0, 0.0, 9.0}}));
    EXPECT_EQ(s.keyCount(e), 1u);  // a refused setKeys changes nothing
    // An infinite number in a driver is refused here because a file could not hold it either: the
    // loader rejects the text "Infinity" for a driver's factor.
    const standin::Driver bad{{"A", {}, "X"}, std::numeric_limits<double>::infinity(), 1.0};
    EXPECT_FALSE(s.setDriver(a, standin::Param::Rotation, 0, bad));
    // An empty item name is fine for resolve, where it means the top level, but a driver has to
    // name its source item and, in the next check, its channel.
    EXPECT_FALSE(s.setDriver(a, standin::Param::Rotation, 0, {{"", {}, "X"}, 0.0, 1.0}));
    EXPECT_FALSE(s.setDriver(a, standin::Param::Rotation, 0, {{"A", {}, ""}, 0.0, 1.0}));
}

}  // namespace
