// Channel drivers: a parameter channel following an envelope found by its path.
#include <gtest/gtest.h>

#include "standin/scene.h"

namespace {

using standin::Driver;
using standin::ItemKind;
using standin::kNone;
using standin::Param;

// Links a bone's parameter component to an envelope named by item, group and channel, and checks
// both the envelope the path resolves to and the value read through it. With the fixture's driver
// that value is 0.25 + 2.0 * source. Two tests create, destroy or rename what the path names while
// the driver stays in place; the third covers clearing and refused arguments. Members initialise
// in declaration order, so scene must stay ahead of the ids made from it.
class StandinDriverTest : public testing::Test {
protected:
    standin::Scene scene;
    standin::ItemId root = scene.createItem(ItemKind::Object, "Root");
    standin::ItemId bone = scene.createBone(root, "Bone");
    Driver driver{{"Root", {"Quellomark"}, "AngleArm1"}, 0.25, 2.0};
};

TEST_F(StandinDriverTest, FollowsAnEnvelopeThatAppearsLater) {
    scene.setParam(bone, Param::Rotation, {0.0, 9.0, 0.0});
    ASSERT_TRUE(scene.setDriver(bone, Param::Rotation, 1, driver));
    // Nothing of that path exists yet: the driver counts its source as 0.
    EXPECT_EQ(scene.driverSource(bone, Param::Rotation, 1), kNone);
    // 0.25 + 2.0 * 0 = 0.25: the key of 9 on y is not read while the driver is there, even without
    // a source.
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Rotation, 1.0).y, 0.25);
    // The driver is not set again after this. The path resolves because the group sits under
    // Root's own group and the names match.
    const standin::GroupId g = scene.createGroup(scene.itemGroup(root), "Quellomark");
    const standin::EnvelopeId env = scene.createEnvelope(g, "AngleArm1");
    scene.createKey(env, 1.0, 0.5);
    EXPECT_EQ(scene.driverSource(bone, Param::Rotation, 1), env);
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Rotation, 1.0).y, 0.25 + 2.0 * 0.5);
    // Undriven components keep their keys.
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Rotation, 1.0).x, 0.0);
    // Keys written later are read at once.
    scene.createKey(env, 2.0, -1.0);
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Rotation, 2.0).y, 0.25 - 2.0);
}

TEST_F(StandinDriverTest, ResolvesAgainWhenTheSourceGoesAway) {
    scene.setDriver(bone, Param::Position, 2, driver);
    const standin::GroupId g = scene.createGroup(scene.itemGroup(root), "Quellomark");
    const standin::EnvelopeId first = scene.createEnvelope(g, "AngleArm1");
    scene.createKey(first, 0.0, 1.0);
    EXPECT_EQ(scene.driverSource(bone, Param::Position, 2), first);
    scene.destroyGroup(g);
    EXPECT_EQ(scene.driverSource(bone, Param::Position, 2), kNone);
    // The channel drops to the offset alone and does not hold the earlier 0.25 + 2.0 * 1.0 = 2.25.
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Position, 0.0).z, 0.25);
    const standin::GroupId again = scene.createGroup(scene.itemGroup(root), "Quellomark");
    const standin::EnvelopeId second = scene.createEnvelope(again, "AngleArm1");
    scene.createKey(second, 0.0, 3.0);
    // Same names but new ids: the link goes by path, so the second envelope is found and gives
    // 0.25 + 2.0 * 3.0 = 6.25.
    EXPECT_EQ(scene.driverSource(bone, Param::Position, 2), second);
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Position, 0.0).z, 6.25);
    // Renaming the item the path names breaks the link; renaming it back restores it.
    scene.rename(root, "Other");
    EXPECT_EQ(scene.driverSource(bone, Param::Position, 2), kNone);
    scene.rename(root, "Root");
    EXPECT_EQ(scene.driverSource(bone, Param::Position, 2), second);
}

TEST_F(StandinDriverTest, TopLevelPathsAndClearing) {
    const standin::GroupId controls = scene.createGroup(kNone, "Controls");
    const standin::EnvelopeId env = scene.createEnvelope(controls, "Speed");
    scene.createKey(env, 0.0, 4.0);
    ASSERT_TRUE(scene.setDriver(bone, Param::Scale, 0, {{"", {"Controls"}, "Speed"}, 0.0, 0.5}));
    // 0.0 + 0.5 * 4.0 = 2.0, from this driver's own offset and scale.
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Scale, 0.0).x, 2.0);
    ASSERT_NE(scene.driver(bone, Param::Scale, 0), nullptr);
    EXPECT_EQ(scene.driver(bone, Param::Scale, 0)->source.channel, "Speed");
    ASSERT_TRUE(scene.clearDriver(bone, Param::Scale, 0));
    EXPECT_EQ(scene.driver(bone, Param::Scale, 0), nullptr);
    // Scale was never keyed here, so without the driver it reads its default of 1.
    EXPECT_DOUBLE_EQ(scene.keyedParam(bone, Param::Scale, 0.0).x, 1.0);
    // Three refusals: nothing left to clear, component 3 where x, y and z are 0 to 2, and no item.
    EXPECT_FALSE(scene.clearDriver(bone, Param::Scale, 0));
    EXPECT_FALSE(scene.setDriver(bone, Param::Scale, 3, driver));
    EXPECT_FALSE(scene.setDriver(kNone, Param::Scale, 0, driver));
}

}  // namespace
