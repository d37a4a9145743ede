// A handler applied through the loaded plug-in file binds its rig in the stand-in host.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "arm_scene.h"

namespace {

using plugin_test::Arm;
using plugin_test::PluginHost;
using standin::ItemId;
using standin::KeyData;

using LoadedRigBinding = PluginHost;

TEST_F(LoadedRigBinding, AHandlerOnTheShoulderBindsRightAfterCreation) {
    ASSERT_TRUE(host.hasServer(HOST_MOTION_HANDLER_CLASS, "Quellomark"));
    const Arm arm = buildArm();
    const standin::InstanceId id = apply(arm.shoulder);

    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.handCtrl, arm.hand}));
    const qm::SolverInstance& solver = record(id);
    EXPECT_EQ(standin::fromHostItem(solver.endItem), arm.hand);
    EXPECT_EQ(standin::fromHostItem(solver.controllerItem), arm.handCtrl);
    EXPECT_EQ(solver.boneLengths, (std::vector<double>{3.0, 2.5}));

    const std::vector<standin::GroupId> groups = solverGroups(arm.shoulder);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(envelopeNames(groups[0]), plugin_test::solverChannels);
    for (const std::string& name : plugin_test::solverChannels) {
        const standin::EnvelopeId envelope = scene().findEnvelope(groups[0], name);
        std::vector<KeyData> expected;
        if (name == "IKFKBlend") expected = {KeyData{0.0, 0.0}};
        if (name == "Stretch") expected = {KeyData{0.0, 1.0}};
        const std::vector<KeyData> keys = scene().keys(envelope);
        ASSERT_EQ(keys.size(), expected.size()) << name;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(keys[k].time, expected[k].time) << name;
            EXPECT_EQ(keys[k].value, expected[k].value) << name;
        }
    }
    EXPECT_EQ(standin::fromHostEnvelope(solver.stretchEnvelope), scene().findEnvelope(groups[0], "Stretch"));
    EXPECT_EQ(standin::fromHostEnvelope(solver.angleEnvelopes.at(0)), scene().findEnvelope(groups[0], "AngleArm1"));
    EXPECT_EQ(solver.angleEnvelopes.at(2), nullptr);
    EXPECT_EQ(solver.offsetEnvelopes.at(0), nullptr);
    EXPECT_EQ(standin::fromHostEnvelope(solver.offsetEnvelopes.at(2)), scene().findEnvelope(groups[0], "ZPosArm3"));
    EXPECT_EQ(host.describe(id), "");
}

struct ControllerCase {
    const char* handName;
    const char* controllerName;
    bool found;
};

void PrintTo(const ControllerCase& c, std::ostream* out) {
    *out << "end \"" << c.handName << "\" controller \"" << c.controllerName << '"';
}

class LoadedControllerNames : public PluginHost, public testing::WithParamInterface<ControllerCase> {};

TEST_P(LoadedControllerNames, AreTheEndNameWithCtrlWithoutTheCandidatesCountSuffix) {
    const Arm arm = buildArm(GetParam().handName, GetParam().controllerName);
    const standin::InstanceId id = apply(arm.shoulder);
    EXPECT_EQ(host.usedItems(id), (GetParam().found ? std::vector<ItemId>{arm.handCtrl, arm.hand} : std::vector<ItemId>{}));
    EXPECT_EQ(solverGroups(arm.shoulder).size(), GetParam().found ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Suffixes, LoadedControllerNames, testing::Values(
    ControllerCase{"Hand", "HandCtrl", true},
    ControllerCase{"Hand", "HandCtrl (2)", true},
    ControllerCase{"Hand", "HandCtrl(12)", true},
    ControllerCase{"Hand", "HandCtrl (2", false},
    ControllerCase{"Hand", "HandCtrl  (2)", false},
    ControllerCase{"Hand", "handCtrl", false},
    ControllerCase{"Hand (2)", "Hand (2)Ctrl", false},
    ControllerCase{"Hand (2)", "HandCtrl", false}));

TEST_F(LoadedRigBinding, TheControllerIsLookedForUnderTheTopAncestorOfTheSelection) {
    const Arm arm = buildArm();
    const ItemId stage = scene().createItem(standin::ItemKind::Object, "Stage");
    scene().setParent(arm.handCtrl, stage);
    const standin::InstanceId id = apply(arm.shoulder);  // selects the shoulder: the search covers Arm only
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});

    std::string error;
    scene().clearSelection();
    const standin::InstanceId unselected = host.applyHandler(arm.shoulder, "Quellomark", error, false);
    EXPECT_EQ(host.usedItems(unselected), (std::vector<ItemId>{arm.handCtrl, arm.hand}));  // from none
}

TEST_F(LoadedRigBinding, AnEndItemOutsideTheChainLeavesTheRigUnbound) {
    const Arm arm = buildArm("Hand", "ArmCtrl");  // no default controller: unbound at creation
    const ItemId tip = scene().createBone(arm.shoulder, "Tip", arm.hand, 0.5);
    const standin::InstanceId id = apply(arm.shoulder);
    ASSERT_TRUE(record(id).boneLengths.empty());

    std::string error;
    const standin::DataStream stored = {
        standin::StreamValue::makeText("ArmCtrl"), standin::StreamValue::makeText("Tip"),
        standin::StreamValue::makeFloat(0.001f), standin::StreamValue::makeFloat(0.4f),
        standin::StreamValue::makeEnvelope({}), standin::StreamValue::makeEnvelope({}),
        standin::StreamValue::makeEnvelope({})};
    ASSERT_TRUE(host.loadInstanceData(id, stored, error)) << error;
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.handCtrl, tip}));
    EXPECT_TRUE(record(id).boneLengths.empty());
    host.evaluate(1.0);
    EXPECT_TRUE(record(id).boneLengths.empty());
}

TEST_F(LoadedRigBinding, AControllerTenThousandLevelsDownIsFound) {
    const Arm arm = buildArm("Hand", "Decoy");
    ItemId parent = arm.arm;
    for (int level = 0; level < 10000; ++level) parent = scene().createItem(standin::ItemKind::Object, "Level", parent);
    const ItemId deep = scene().createItem(standin::ItemKind::Object, "HandCtrl (3)", parent);
    const standin::InstanceId id = apply(arm.shoulder);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{deep, arm.hand}));
}

struct LengthCase {
    double upper;
    double middle;
    bool binds;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.upper << ", " << c.middle; }

class LoadedRestLengthBound : public PluginHost, public testing::WithParamInterface<LengthCase> {};

TEST_P(LoadedRestLengthBound, IsOneQuadrillionthOfAUnit) {
    const Arm arm = buildArm();
    scene().setRestLength(arm.upperArm, GetParam().upper);
    scene().setRestLength(arm.forearm, GetParam().middle);
    const standin::InstanceId id = apply(arm.shoulder);
    EXPECT_EQ(record(id).boneLengths.empty(), !GetParam().binds);
    EXPECT_EQ(solverGroups(arm.shoulder).size(), GetParam().binds ? 1u : 0u);
    // The controller is found whether or not the chain binds.
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.handCtrl, arm.hand}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LoadedRestLengthBound, testing::Values(
    LengthCase{1e-15, 1e-15, true},
    LengthCase{1e-15, 0.0, false},
    LengthCase{0.0, 1.0, false},
    LengthCase{9.9e-16, 1.0, false}));

TEST_F(LoadedRigBinding, AGroupThatExistsIsFoundNestedAndItsMissingChannelsStayNone) {
    const Arm arm = buildArm();
    const standin::GroupId holder = scene().createGroup(scene().itemGroup(arm.shoulder), "Holder");
    const standin::GroupId existing = scene().createGroup(holder, "Quellomark");
    for (const std::string& name : plugin_test::solverChannels) {
        if (name != "Stretch") scene().createEnvelope(existing, name);
    }
    const standin::EnvelopeId blend = scene().findEnvelope(existing, "IKFKBlend");
    scene().createKey(blend, 2.0, 0.5);

    const standin::InstanceId id = apply(arm.shoulder);
    const qm::SolverInstance& solver = record(id);
    EXPECT_TRUE(solverGroups(arm.shoulder).empty());  // none created beside it
    EXPECT_EQ(standin::fromHostEnvelope(solver.blendEnvelope), blend);
    EXPECT_EQ(solver.stretchEnvelope, nullptr);
    EXPECT_EQ(scene().keyCount(blend), 1u);  // no initial key written into it
    EXPECT_EQ(envelopeNames(existing).size(), 6u);
}

TEST_F(LoadedRigBinding, TwoHandlersOnOneRootShareOneGroup) {
    const Arm arm = buildArm();
    const standin::InstanceId first = apply(arm.shoulder);
    const standin::InstanceId second = apply(arm.shoulder);
    ASSERT_EQ(solverGroups(arm.shoulder).size(), 1u);
    EXPECT_EQ(record(first).angleEnvelopes, record(second).angleEnvelopes);
    EXPECT_EQ(record(first).offsetEnvelopes, record(second).offsetEnvelopes);
    EXPECT_EQ(record(first).blendEnvelope, record(second).blendEnvelope);
    EXPECT_EQ(record(first).stretchEnvelope, record(second).stretchEnvelope);
    EXPECT_EQ(scene().keyCount(scene().findEnvelope(solverGroups(arm.shoulder)[0], "Stretch")), 1u);
}

TEST_F(LoadedRigBinding, RemovedItemsLeaveTheInstanceAndDestroyingLeavesTheScene) {
    const Arm arm = buildArm();
    const standin::InstanceId id = apply(arm.shoulder);
    ASSERT_TRUE(scene().removeItem(arm.handCtrl));
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});
    EXPECT_EQ(standin::fromHostItem(record(id).endItem), arm.hand);
    EXPECT_EQ(standin::fromHostItem(record(id).rootItem), arm.shoulder);

    const standin::GroupId group = solverGroups(arm.shoulder).at(0);
    EXPECT_TRUE(host.removeInstance(id));
    EXPECT_TRUE(scene().containsGroup(group));
    EXPECT_EQ(envelopeNames(group), plugin_test::solverChannels);
}

TEST_F(LoadedRigBinding, ACopyKeepsItsOwnRootAndForgetsTheItems) {
    const Arm arm = buildArm();
    const ItemId other = scene().createItem(standin::ItemKind::Object, "Other");
    const standin::InstanceId source = apply(arm.shoulder);
    std::string error;
    const standin::InstanceId copy = host.copyInstance(source, other, error);
    ASSERT_NE(copy, 0u) << error;
    EXPECT_EQ(host.usedItems(copy), std::vector<ItemId>{});
    EXPECT_EQ(standin::fromHostItem(record(copy).rootItem), other);
    EXPECT_EQ(host.usedItems(source), (std::vector<ItemId>{arm.handCtrl, arm.hand}));
}

}  // namespace
