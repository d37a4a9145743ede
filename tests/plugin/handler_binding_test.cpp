// A handler applied through the loaded plug-in file binds its rig in the stand-in host.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "arm_scene.h"
#include "record/product_names.h"

namespace {

using plugin_test::Arm;
using plugin_test::PluginHost;
using standin::ItemId;
using standin::KeyData;

using LoadedRigBinding = PluginHost;

// The keys a newly made solver group starts with.
std::vector<KeyData> initialKeys(const std::string& channel) {
    if (channel == "IKFKBlend") return {KeyData{0.0, 0.0}};
    if (channel == "Stretch") return {KeyData{0.0, 1.0}};
    return {};
}

// A block naming the controller and the end item, with the usual settings and no keys.
standin::DataStream storedNames(const std::string& controller, const std::string& end) {
    return {standin::StreamValue::makeText(controller), standin::StreamValue::makeText(end),
            standin::StreamValue::makeFloat(0.001f),    standin::StreamValue::makeFloat(0.4f),
            standin::StreamValue::makeEnvelope({}),     standin::StreamValue::makeEnvelope({}),
            standin::StreamValue::makeEnvelope({})};
}

TEST_F(LoadedRigBinding, AHandlerOnTheShoulderBindsRightAfterCreation) {
    ASSERT_TRUE(host.hasServer(HOST_MOTION_HANDLER_CLASS, "Quellomark"));
    const Arm arm = buildArm();
    const standin::InstanceId id = apply(arm.root);

    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, arm.end}));
    const std::vector<standin::GroupId> groups = solverGroups(arm.root);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(envelopeNames(groups[0]), qm_test::kSolverChannels);
    for (const std::string& name : qm_test::kSolverChannels)
        EXPECT_EQ(solverKeys(arm.root, name), initialKeys(name)) << name;
    EXPECT_EQ(host.describe(id), "");

    // Bound with the two rest lengths: with the bones following the solver's channels, the hand
    // lands on a controller well inside reach (2.97 of 5.5). Only the four output channels take
    // keys.
    EXPECT_LT(handMiss(arm, arm.end, arm.controller, {0.5, 1.0, 2.75}), 1e-3);
    EXPECT_EQ(outputsKeyedAt(arm.root, 0.0), qm_test::kOutputChannels.size());
    for (const char* name : {"IKFKBlend", "CtrlRotConst", "Stretch"})
        EXPECT_EQ(solverKeys(arm.root, name), initialKeys(name)) << name;

    // Bound with the group's "Stretch": at 1.5 the limb reaches 9 units (7.7 at most unstretched).
    scene().setKeys(qm_test::solverEnvelope(scene(), arm.root, "Stretch"), {KeyData{0.0, 1.5}});
    EXPECT_LT(handMiss(arm, arm.end, arm.controller, {0.0, 0.0, 9.0}), 0.05);
}

// The default controller rule's table is the unit tests'; here, one name with a count suffix.
TEST_F(LoadedRigBinding, TheDefaultControllerIgnoresTheCandidatesCountSuffix) {
    const Arm arm = buildArm("Hand", "HandCtrl (2)");
    const standin::InstanceId id = apply(arm.root);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, arm.end}));
    EXPECT_EQ(solverGroups(arm.root).size(), 1u);
}

TEST_F(LoadedRigBinding, TheControllerIsLookedForUnderTheTopAncestorOfTheSelection) {
    const Arm arm = buildArm();
    const ItemId stage = scene().createItem(standin::ItemKind::Object, "Stage");
    scene().setParent(arm.controller, stage);
    const standin::InstanceId id = apply(arm.root);  // selects the shoulder: the search covers Arm only
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});

    std::string error;
    scene().clearSelection();
    const standin::InstanceId unselected = host.applyHandler(arm.root, "Quellomark", error, false);
    EXPECT_EQ(host.usedItems(unselected), (std::vector<ItemId>{arm.controller, arm.end}));  // from none
}

TEST_F(LoadedRigBinding, AnEndItemOutsideTheChainLeavesTheRigUnbound) {
    const Arm arm = buildArm("Hand", "ArmCtrl");  // no default controller: unbound at creation
    const ItemId tip = scene().createBone(arm.root, "Tip", arm.end, 0.5);
    const standin::InstanceId id = apply(arm.root);
    ASSERT_TRUE(solverGroups(arm.root).empty());

    std::string error;
    const standin::DataStream stored = {
        standin::StreamValue::makeText("ArmCtrl"), standin::StreamValue::makeText("Tip"),
        standin::StreamValue::makeFloat(0.001f),   standin::StreamValue::makeFloat(0.4f),
        standin::StreamValue::makeEnvelope({}),    standin::StreamValue::makeEnvelope({}),
        standin::StreamValue::makeEnvelope({})};
    ASSERT_TRUE(host.loadInstanceData(id, stored, error)) << error;
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, tip}));
    // Loading made the group; an unbound chain keys none of its outputs.
    ASSERT_EQ(solverGroups(arm.root).size(), 1u);
    EXPECT_EQ(outputsKeyedAt(arm.root, 0.0), 0u);
    host.evaluate(1.0);
    EXPECT_EQ(outputsKeyedAt(arm.root, 1.0), 0u);
}

TEST_F(LoadedRigBinding, AControllerTenThousandLevelsDownIsFound) {
    const Arm arm = buildArm("Hand", "Decoy");
    ItemId parent = arm.top;
    for (int level = 0; level < 10000; ++level)
        parent = scene().createItem(standin::ItemKind::Object, "Level", parent);
    const ItemId deep = scene().createItem(standin::ItemKind::Object, "HandCtrl (3)", parent);
    const standin::InstanceId id = apply(arm.root);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{deep, arm.end}));
}

// The rest-length table is the unit tests'; here, the shortest bone the rig binds with, read
// through the host's bone service.
TEST_F(LoadedRigBinding, BonesOfOneQuadrillionthOfAUnitBind) {
    const Arm arm = buildArm();
    scene().setRestLength(arm.upper, 1e-15);
    scene().setRestLength(arm.middle, 1e-15);
    const standin::InstanceId id = apply(arm.root);
    EXPECT_EQ(solverGroups(arm.root).size(), 1u);
    host.evaluate(0.0);
    EXPECT_EQ(outputsKeyedAt(arm.root, 0.0), qm_test::kOutputChannels.size());
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, arm.end}));
}

TEST_F(LoadedRigBinding, AGroupThatExistsIsFoundNestedAndItsMissingChannelsStayNone) {
    const Arm arm = buildArm();
    const standin::GroupId holder = scene().createGroup(scene().itemGroup(arm.root), "Holder");
    const standin::GroupId existing = scene().createGroup(holder, "Quellomark");
    for (const std::string& name : qm_test::kSolverChannels) {
        if (name != "Stretch") scene().createEnvelope(existing, name);
    }
    const standin::EnvelopeId blend = scene().findEnvelope(existing, "IKFKBlend");
    scene().createKey(blend, 2.0, 0.5);

    const standin::InstanceId id = apply(arm.root);
    EXPECT_TRUE(solverGroups(arm.root).empty());  // none created beside it
    EXPECT_EQ(scene().keyCount(blend), 1u);  // no initial key written into it
    EXPECT_EQ(envelopeNames(existing).size(), 6u);
    // The missing "Stretch" is stored as none: an empty envelope.
    const standin::DataStream block = saved(id);
    ASSERT_EQ(block.size(), qm::kInstanceBlockLayout.size());
    EXPECT_TRUE(block[qm_test::kBlockStretch].keys.empty());
    // Bound to the nested group: without its "IKFKBlend" the instance would key nothing.
    host.evaluate(0.0);
    for (const std::string& name : qm_test::kOutputChannels)
        EXPECT_EQ(scene().keyCount(scene().findEnvelope(existing, name)), 1u) << name;
}

TEST_F(LoadedRigBinding, TwoHandlersOnOneRootShareOneGroup) {
    const Arm arm = buildArm();
    const standin::InstanceId first = apply(arm.root);
    const standin::InstanceId second = apply(arm.root);
    ASSERT_EQ(solverGroups(arm.root).size(), 1u);
    EXPECT_EQ(scene().keyCount(scene().findEnvelope(solverGroups(arm.root)[0], "Stretch")), 1u);
    // The second, alone, keys the outputs of that group: it is bound to all of its channels.
    ASSERT_TRUE(host.removeInstance(first));
    host.evaluate(1.0);
    EXPECT_EQ(outputsKeyedAt(arm.root, 1.0), qm_test::kOutputChannels.size());
    EXPECT_EQ(saved(second).at(qm_test::kBlockStretch).keys, (std::vector<KeyData>{KeyData{0.0, 1.0}}));
}

TEST_F(LoadedRigBinding, RemovedItemsLeaveTheInstanceAndDestroyingLeavesTheScene) {
    const Arm arm = buildArm();
    const standin::InstanceId id = apply(arm.root);
    ASSERT_TRUE(scene().removeItem(arm.controller));
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});
    EXPECT_EQ(saved(id).at(qm_test::kBlockEnd).text, "Hand");
    // The instance still knows its root: a stored controller name is resolved, and the end item
    // is found below the root.
    const ItemId newController = scene().createItem(standin::ItemKind::Object, "NewCtrl");
    std::string error;
    ASSERT_TRUE(host.loadInstanceData(id, storedNames("NewCtrl", "Hand"), error)) << error;
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{newController, arm.end}));

    const standin::GroupId group = solverGroups(arm.root).at(0);
    EXPECT_TRUE(host.removeInstance(id));
    EXPECT_TRUE(scene().containsGroup(group));
    EXPECT_EQ(envelopeNames(group), qm_test::kSolverChannels);
}

TEST_F(LoadedRigBinding, ACopyKeepsItsOwnRootAndForgetsTheItems) {
    const Arm arm = buildArm();
    const ItemId other = scene().createItem(standin::ItemKind::Object, "Other");
    const standin::InstanceId source = apply(arm.root);
    std::string error;
    const standin::InstanceId copy = host.copyInstance(source, other, error);
    ASSERT_NE(copy, 0u) << error;
    EXPECT_EQ(host.usedItems(copy), std::vector<ItemId>{});
    EXPECT_EQ(host.usedItems(source), (std::vector<ItemId>{arm.controller, arm.end}));
    // Its root is Other: a stored end name is looked for below Other, where there is no Hand.
    ASSERT_TRUE(host.loadInstanceData(copy, storedNames("HandCtrl", "Hand"), error)) << error;
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(copy), std::vector<ItemId>{arm.controller});
}

}  // namespace
