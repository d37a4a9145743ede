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
    const standin::InstanceId id = apply(arm.root);

    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, arm.end}));
    const qm::SolverInstance& solver = record(id);
    EXPECT_EQ(standin::fromHostItem(solver.endItem), arm.end);
    EXPECT_EQ(standin::fromHostItem(solver.controllerItem), arm.controller);
    EXPECT_EQ(solver.boneLengths, (std::vector<double>{3.0, 2.5}));

    const std::vector<standin::GroupId> groups = solverGroups(arm.root);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(envelopeNames(groups[0]), qm_test::kSolverChannels);
    for (const std::string& name : qm_test::kSolverChannels) {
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
    const standin::InstanceId id = apply(arm.root);
    EXPECT_EQ(host.usedItems(id),
              (GetParam().found ? std::vector<ItemId>{arm.controller, arm.end} : std::vector<ItemId>{}));
    EXPECT_EQ(solverGroups(arm.root).size(), GetParam().found ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, LoadedControllerNames,
    testing::Values(ControllerCase{"Hand", "HandCtrl", true}, ControllerCase{"Hand", "HandCtrl (2)", true},
                    ControllerCase{"Hand", "HandCtrl(12)", true}, ControllerCase{"Hand", "HandCtrl (2", false},
                    ControllerCase{"Hand", "HandCtrl  (2)", false}, ControllerCase{"Hand", "handCtrl", false},
                    ControllerCase{"Hand (2)", "Hand (2)Ctrl", false}, ControllerCase{"Hand (2)", "HandCtrl", false}));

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
    ASSERT_TRUE(record(id).boneLengths.empty());

    std::string error;
    const standin::DataStream stored = {
        standin::StreamValue::makeText("ArmCtrl"), standin::StreamValue::makeText("Tip"),
        standin::StreamValue::makeFloat(0.001f),   standin::StreamValue::makeFloat(0.4f),
        standin::StreamValue::makeEnvelope({}),    standin::StreamValue::makeEnvelope({}),
        standin::StreamValue::makeEnvelope({})};
    ASSERT_TRUE(host.loadInstanceData(id, stored, error)) << error;
    host.evaluate(0.0);
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, tip}));
    EXPECT_TRUE(record(id).boneLengths.empty());
    host.evaluate(1.0);
    EXPECT_TRUE(record(id).boneLengths.empty());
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

struct LengthCase {
    double upper;
    double middle;
    bool binds;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.upper << ", " << c.middle; }

class LoadedRestLengthBound : public PluginHost, public testing::WithParamInterface<LengthCase> {};

TEST_P(LoadedRestLengthBound, IsOneQuadrillionthOfAUnit) {
    const Arm arm = buildArm();
    scene().setRestLength(arm.upper, GetParam().upper);
    scene().setRestLength(arm.middle, GetParam().middle);
    const standin::InstanceId id = apply(arm.root);
    EXPECT_EQ(record(id).boneLengths.empty(), !GetParam().binds);
    EXPECT_EQ(solverGroups(arm.root).size(), GetParam().binds ? 1u : 0u);
    // The controller is found whether or not the chain binds.
    EXPECT_EQ(host.usedItems(id), (std::vector<ItemId>{arm.controller, arm.end}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LoadedRestLengthBound,
                         testing::Values(LengthCase{1e-15, 1e-15, true}, LengthCase{1e-15, 0.0, false},
                                         LengthCase{0.0, 1.0, false}, LengthCase{9.9e-16, 1.0, false}));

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
    const qm::SolverInstance& solver = record(id);
    EXPECT_TRUE(solverGroups(arm.root).empty());  // none created beside it
    EXPECT_EQ(standin::fromHostEnvelope(solver.blendEnvelope), blend);
    EXPECT_EQ(solver.stretchEnvelope, nullptr);
    EXPECT_EQ(scene().keyCount(blend), 1u);  // no initial key written into it
    EXPECT_EQ(envelopeNames(existing).size(), 6u);
}

TEST_F(LoadedRigBinding, TwoHandlersOnOneRootShareOneGroup) {
    const Arm arm = buildArm();
    const standin::InstanceId first = apply(arm.root);
    const standin::InstanceId second = apply(arm.root);
    ASSERT_EQ(solverGroups(arm.root).size(), 1u);
    EXPECT_EQ(record(first).angleEnvelopes, record(second).angleEnvelopes);
    EXPECT_EQ(record(first).offsetEnvelopes, record(second).offsetEnvelopes);
    EXPECT_EQ(record(first).blendEnvelope, record(second).blendEnvelope);
    EXPECT_EQ(record(first).stretchEnvelope, record(second).stretchEnvelope);
    EXPECT_EQ(scene().keyCount(scene().findEnvelope(solverGroups(arm.root)[0], "Stretch")), 1u);
}

TEST_F(LoadedRigBinding, RemovedItemsLeaveTheInstanceAndDestroyingLeavesTheScene) {
    const Arm arm = buildArm();
    const standin::InstanceId id = apply(arm.root);
    ASSERT_TRUE(scene().removeItem(arm.controller));
    EXPECT_EQ(host.usedItems(id), std::vector<ItemId>{});
    EXPECT_EQ(standin::fromHostItem(record(id).endItem), arm.end);
    EXPECT_EQ(standin::fromHostItem(record(id).rootItem), arm.root);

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
    EXPECT_EQ(standin::fromHostItem(record(copy).rootItem), other);
    EXPECT_EQ(host.usedItems(source), (std::vector<ItemId>{arm.controller, arm.end}));
}

}  // namespace
