// The plug-in file under a host that lacks services, with parameters and envelopes that are no
// numbers, degenerate rigs, overlong names and items removed under a running rig. Each case
// names the outcome that docs/faults.md gives for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "fault_rig.h"
#include "host/bone_info.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/interface_info.h"
#include "host/item_info.h"

namespace faults {

namespace {

using qm_test::ArmRig;
using standin::Param;
using standin::Vec3;

constexpr double kTime = 0.5;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Rotation { NotWritten, Kept, Aimed };

struct Expected {
    Rotation rotation = Rotation::Aimed;
    bool rotationFinite = true;  // looked at when a rotation is written
    int keys = 4;
    bool keysFinite = true;
};

constexpr Expected kSolved{};
constexpr Expected kNothing{Rotation::NotWritten, true, 0, true};
constexpr Expected kAimOnly{Rotation::Aimed, true, 0, true};
constexpr Expected kKeptNoKeys{Rotation::Kept, true, 0, true};
constexpr Expected kKeptWithKeys{Rotation::Kept, true, 4, true};

void expectOutcome(const Outcome& got, const Expected& want) {
    EXPECT_EQ(got.rotationWritten, want.rotation != Rotation::NotWritten);
    if (got.rotationWritten && want.rotation != Rotation::NotWritten) {
        EXPECT_EQ(got.rotationKept, want.rotation == Rotation::Kept);
        EXPECT_EQ(got.rotationFinite, want.rotationFinite);
    }
    EXPECT_EQ(got.keys, want.keys);
    EXPECT_EQ(got.keysFinite, want.keysFinite);
}

// A rig at depth 1 with a controller in reach, away from the up axis.
ArmRig stillRig(standin::Scene& scene, const std::string& tag = {}) {
    ArmRig rig = qm_test::buildArm(scene, qm_test::chainLayout(1, tag));
    scene.setParam(rig.controller, Param::Position, Vec3{2.0, 1.0, 3.0});
    scene.setParam(rig.root, Param::Rotation, Vec3{0.1, -0.05, 0.2});
    return rig;
}

// ---- each scene service missing in turn ------------------------------------------------------

struct MissingService {
    const char* service;
    Expected outcome;
};

void PrintTo(const MissingService& c, std::ostream* out) { *out << '"' << c.service << '"'; }

class WithoutService : public FaultHost, public testing::WithParamInterface<MissingService> {};

TEST_P(WithoutService, EvaluatesAsFarAsTheOthersAllow) {
    const ArmRig rig = stillRig(scene());
    host.withdrawService(GetParam().service);  // before the activation keeps the services
    const HostInstance instance = apply(rig);
    expectOutcome(evaluate(instance, rig, kTime), GetParam().outcome);
    host.evaluate(kTime + 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    EachService, WithoutService,
    testing::Values(MissingService{HOST_ITEM_INFO_NAME, kNothing},  // no hierarchy: no controller
                    MissingService{HOST_BONE_INFO_NAME, kAimOnly},  // lengths 0: unbound, no channels
                    MissingService{HOST_CHANNEL_INFO_NAME, kAimOnly},  // channels cannot be searched
                    MissingService{HOST_ENVELOPE_SERVICE_NAME, kAimOnly},  // the group cannot be made
                    MissingService{HOST_INTERFACE_INFO_NAME, kSolved}));  // the search starts from the top

// ---- values that are no numbers, zero scales ---------------------------------------------------

struct BadValue {
    const char* name;
    std::function<void(standin::Scene&, const ArmRig&)> set;
    Expected outcome;
};

void PrintTo(const BadValue& c, std::ostream* out) { *out << c.name; }

void setSolverKey(standin::Scene& scene, const ArmRig& rig, const char* channel, double value) {
    const standin::GroupId group = scene.findGroup(scene.itemGroup(rig.root), "Quellomark");
    scene.createKey(scene.findEnvelope(group, channel), 0.0, value);
}

std::function<void(standin::Scene&, const ArmRig&)> param(standin::ItemId ArmRig::*item, Param p, Vec3 v) {
    return [=](standin::Scene& scene, const ArmRig& rig) { scene.setParam(rig.*item, p, v); };
}

std::function<void(standin::Scene&, const ArmRig&)> linkParam(Param p, Vec3 v) {
    return [=](standin::Scene& scene, const ArmRig& rig) { scene.setParam(rig.links.at(0), p, v); };
}

std::function<void(standin::Scene&, const ArmRig&)> solverKey(const char* channel, double value) {
    return [=](standin::Scene& scene, const ArmRig& rig) { setSolverKey(scene, rig, channel, value); };
}

class BadValues : public FaultHost, public testing::WithParamInterface<BadValue> {};

TEST_P(BadValues, GiveTheDocumentedOutcome) {
    // Depth 2, so that the root has a parent of its own to spoil.
    ArmRig rig = qm_test::buildArm(scene(), qm_test::chainLayout(2));
    scene().setParam(rig.controller, Param::Position, Vec3{2.0, 1.0, 3.0});
    scene().setParam(rig.root, Param::Rotation, Vec3{0.1, -0.05, 0.2});
    const HostInstance instance = apply(rig);
    GetParam().set(scene(), rig);
    expectOutcome(evaluate(instance, rig, kTime), GetParam().outcome);
    host.evaluate(kTime);
    host.evaluate(kTime + 0.5);
}

// A rotation that would be no number is not handed back: the host keeps the item's own motion.
const Expected kOwnMotionWithKeys{Rotation::NotWritten, true, 4, true};
// A pose that is no number in single precision writes no key.
const Expected kAimedNoKeys{Rotation::Aimed, true, 0, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, BadValues,
    testing::Values(
        // The aim is no number: the item keeps its own rotation, and no keys are written.
        BadValue{"ControllerPositionNaN", param(&ArmRig::controller, Param::Position, {kNaN, 1.0, 3.0}), kKeptNoKeys},
        BadValue{"ControllerPositionInf", param(&ArmRig::controller, Param::Position, {2.0, kInf, 3.0}), kKeptNoKeys},
        BadValue{"RootPositionNaN", param(&ArmRig::root, Param::Position, {kNaN, 0.0, 0.0}), kKeptNoKeys},
        BadValue{"ParentRotationNaN", linkParam(Param::Rotation, {0.0, kNaN, 0.0}), kKeptNoKeys},
        // An aim too long to normalise: no frame, so the own rotation; the capped stretch keys.
        BadValue{"ControllerFarAway", param(&ArmRig::controller, Param::Position, {1e300, 1e300, 0.0}), kKeptWithKeys},
        // A frame that is no number: the own rotation, keys from the (finite) aim.
        BadValue{"RootPivotRotationNaN", param(&ArmRig::root, Param::PivotRotation, {kNaN, 0.0, 0.0}), kKeptWithKeys},
        // A singular parent frame is left as it is by the inversion.
        BadValue{"ParentScaleZero", linkParam(Param::Scale, {0.0, 0.0, 0.0}), kSolved},
        BadValue{"ParentScaleZeroX", linkParam(Param::Scale, {0.0, 1.0, 1.0}), kSolved},
        BadValue{"RootScaleZero", param(&ArmRig::root, Param::Scale, {0.0, 0.0, 0.0}), kSolved},
        // Values that enter the blend or the solve as they are.
        BadValue{"RootRotationNaN", param(&ArmRig::root, Param::Rotation, {kNaN, kNaN, kNaN}), kOwnMotionWithKeys},
        BadValue{"RootBankNaN", param(&ArmRig::root, Param::Rotation, {0.1, -0.05, kNaN}), kOwnMotionWithKeys},
        BadValue{"RootHeadingInf", param(&ArmRig::root, Param::Rotation, {kInf, -0.05, 0.2}), kOwnMotionWithKeys},
        BadValue{"BlendNaN", solverKey("IKFKBlend", kNaN), kOwnMotionWithKeys},
        BadValue{"BlendInf", solverKey("IKFKBlend", kInf), kKeptWithKeys},  // clamped to 1
        BadValue{"BlendMinusInf", solverKey("IKFKBlend", -kInf), kSolved},  // clamped to 0
        BadValue{"StretchNaN", solverKey("Stretch", kNaN), kAimedNoKeys},
        BadValue{"StretchInf", solverKey("Stretch", kInf), kAimedNoKeys},
        BadValue{"StretchMinusInf", solverKey("Stretch", -kInf), kAimedNoKeys},
        BadValue{"StretchZero", solverKey("Stretch", 0.0), kSolved},
        BadValue{"StretchHuge", solverKey("Stretch", 1e300), kAimedNoKeys}),
    [](const testing::TestParamInfo<BadValue>& c) { return std::string(c.param.name); });

// A Stretch value that spoils the pose leaves the keys an earlier evaluation wrote at that time.
class SpoiledStretch : public FaultHost, public testing::WithParamInterface<double> {};

TEST_P(SpoiledStretch, KeepsTheKeysAlreadyAtThatTime) {
    const ArmRig rig = stillRig(scene());
    const HostInstance instance = apply(rig);
    expectOutcome(evaluate(instance, rig, kTime), kSolved);
    std::array<double, 4> before{};
    const std::array<standin::EnvelopeId, 4> outputs = outputEnvelopes(rig.root);
    for (std::size_t i = 0; i < outputs.size(); ++i)
        before[i] = scene().envelopeValue(outputs[i], kTime);
    setSolverKey(scene(), rig, "Stretch", GetParam());
    expectOutcome(evaluate(instance, rig, kTime), Expected{Rotation::Aimed, true, 4, true});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(scene().envelopeValue(outputs[i], kTime), before[i]) << qm_test::kOutputChannels.at(i);
        EXPECT_EQ(scene().keyCount(outputs[i]), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, SpoiledStretch, testing::Values(kNaN, kInf, -kInf, 1e300, -1e300, 1e39));

// ---- degenerate rigs ---------------------------------------------------------------------------

struct DegenerateRig {
    const char* name;
    std::function<void(standin::Scene&, const ArmRig&)> set;  // before the handler is applied
    Expected outcome;
    bool bound;  // the solver's group exists
};

void PrintTo(const DegenerateRig& c, std::ostream* out) { *out << c.name; }

class DegenerateRigs : public FaultHost, public testing::WithParamInterface<DegenerateRig> {};

TEST_P(DegenerateRigs, GiveTheDocumentedOutcome) {
    const ArmRig rig = stillRig(scene());
    GetParam().set(scene(), rig);
    const HostInstance instance = apply(rig);
    EXPECT_EQ(hasSolverGroup(rig.root), GetParam().bound);
    expectOutcome(evaluate(instance, rig, kTime), GetParam().outcome);
    // The next evaluation does the same; nothing has been carried into it.
    expectOutcome(evaluate(instance, rig, kTime + 0.5), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateRigs,
    testing::Values(
        DegenerateRig{"UpperBoneOfLengthZero",
                      [](standin::Scene& s, const ArmRig& r) { s.setRestLength(r.upper, 0.0); }, kAimOnly, false},
        DegenerateRig{"MiddleBoneOfLengthZero",
                      [](standin::Scene& s, const ArmRig& r) { s.setRestLength(r.middle, 0.0); }, kAimOnly, false},
        DegenerateRig{"BothBonesOfLengthZero",
                      [](standin::Scene& s, const ArmRig& r) {
                          s.setRestLength(r.upper, 0.0);
                          s.setRestLength(r.middle, 0.0);
                      },
                      kAimOnly, false},
        // Controller at the root's world position: no direction to aim along.
        DegenerateRig{"ZeroAim",
                      [](standin::Scene& s, const ArmRig& r) { s.setParam(r.controller, Param::Position, {}); },
                      kKeptWithKeys, true},
        // Controller straight above the root: the aim runs along the up vector.
        DegenerateRig{"AimAlongUp",
                      [](standin::Scene& s, const ArmRig& r) {
                          s.setParam(r.controller, Param::Position, Vec3{0.0, 4.0, 0.0});
                      },
                      kKeptWithKeys, true}),
    [](const testing::TestParamInfo<DegenerateRig>& c) { return std::string(c.param.name); });

// After a degenerate aim the carried up vector is the one from before, so the next evaluation
// with a direction hands back what a fresh instance hands back.
TEST_F(FaultHost, ADegenerateAimLeavesNoTraceInTheNextEvaluation) {
    const ArmRig rig = stillRig(scene());
    scene().setParam(rig.controller, Param::Position, Vec3{}, 0.0);
    scene().setParam(rig.controller, Param::Position, Vec3{}, 0.25);
    scene().setParam(rig.controller, Param::Position, Vec3{2.0, 1.0, 3.0}, 0.5);
    const HostInstance first = apply(rig);
    const HostInstance second = apply(rig);
    EXPECT_TRUE(evaluate(first, rig, 0.25).rotationKept);

    qm_test::SceneAccess afterDegenerate(scene(), rig.root);
    handler.evaluate(first, afterDegenerate.at(0.5));
    qm_test::SceneAccess fresh(scene(), rig.root);
    handler.evaluate(second, fresh.at(0.5));
    ASSERT_EQ(afterDegenerate.writes(), 1);
    ASSERT_EQ(fresh.writes(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(afterDegenerate.written()[i], fresh.written()[i]) << i;
}

// ---- names beyond the 511 characters a stored name is read with --------------------------------

struct LongName {
    const char* name;
    std::size_t endLength;  // 0: "Hand"
    std::size_t controllerLength;  // 0: the end item's name followed by "Ctrl", the default rule
    Expected outcome;
};

void PrintTo(const LongName& c, std::ostream* out) { *out << c.name; }

class LongNames : public FaultHost, public testing::WithParamInterface<LongName> {};

// The stored block names the items; a name cut at 511 characters names no item. The default rule
// finds the controller again only when the end item is not found by its stored name. (The
// stand-in host keeps names of up to 65536 characters.)
TEST_P(LongNames, ResolveOnlyWhereTheReadLimitAllows) {
    const LongName& c = GetParam();
    ArmRig rig = stillRig(scene());
    const std::string endName = c.endLength == 0 ? std::string("Hand") : std::string(c.endLength, 'H');
    const std::string controllerName =
        c.controllerLength == 0 ? endName + "Ctrl" : std::string(c.controllerLength - 1, 'T') + "x";
    ASSERT_TRUE(scene().rename(rig.end, endName));
    ASSERT_TRUE(scene().rename(rig.controller, controllerName));

    const HostInstance instance = apply(rig);
    const standin::DataStream block = {
        standin::StreamValue::makeText(controllerName),  standin::StreamValue::makeText(endName),
        standin::StreamValue::makeFloat(0.001f),         standin::StreamValue::makeFloat(0.4f),
        standin::StreamValue::makeEnvelope({}),          standin::StreamValue::makeEnvelope({}),
        standin::StreamValue::makeEnvelope({{0.0, 1.0}})};
    const standin::InstanceId id = host.instancesOn(rig.root).at(0);
    std::string error;
    ASSERT_TRUE(host.loadInstanceData(id, block, error)) << error;
    expectOutcome(evaluate(instance, rig, kTime), c.outcome);
    host.evaluate(kTime);

    // What is saved is written in full, whatever the limit on reading.
    standin::DataStream saved;
    ASSERT_TRUE(host.saveInstanceData(id, saved, error)) << error;
    ASSERT_EQ(saved.size(), 7u);
    // (compared as a whole, so that a failure does not print 100,000 characters)
    EXPECT_TRUE(saved[0].text == (c.outcome.rotation == Rotation::NotWritten ? std::string() : controllerName));
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, LongNames,
    testing::Values(LongName{"Controller511", 0, 511, kSolved}, LongName{"Controller512", 0, 512, kNothing},
                    LongName{"Controller60000", 0, 60000, kNothing},
                    // The end item's name is read whole and found, so the default rule does not run.
                    LongName{"End508ByRule", 508, 0, kNothing}, LongName{"End512ByRule", 512, 0, kSolved},
                    LongName{"End60000ByRule", 60000, 0, kSolved}),
    [](const testing::TestParamInfo<LongName>& c) { return std::string(c.param.name); });

// ---- items removed under a running rig ---------------------------------------------------------

struct RemovedItem {
    const char* name;
    standin::ItemId ArmRig::*item;
    bool instanceStays;
    Expected outcome;  // of the next evaluation, when the instance stays
};

void PrintTo(const RemovedItem& c, std::ostream* out) { *out << c.name; }

class RemovedItems : public FaultHost, public testing::WithParamInterface<RemovedItem> {};

TEST_P(RemovedItems, AreForgottenByTheInstance) {
    ArmRig rig = qm_test::buildArm(scene(), qm_test::chainLayout(2));
    qm_test::animateArm(scene(), rig, 30);
    const HostInstance instance = apply(rig);
    host.evaluate(0.2);
    expectOutcome(evaluate(instance, rig, 0.3), kSolved);

    const standin::ItemId removed = rig.*(GetParam().item);
    ASSERT_TRUE(scene().removeItem(removed));
    host.evaluate(0.4);
    if (!GetParam().instanceStays) {
        EXPECT_TRUE(host.instances().empty());
        return;
    }
    ASSERT_EQ(instanceOn(rig.root), instance);
    const std::vector<standin::ItemId> used = host.usedItems(host.instancesOn(rig.root).at(0));
    EXPECT_EQ(std::count(used.begin(), used.end(), removed), 0);
    expectOutcome(evaluate(instance, rig, 0.5), GetParam().outcome);
    host.evaluate(0.6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovedItems,
    testing::Values(RemovedItem{"Controller", &ArmRig::controller, true, kNothing},
                    // The bound rig keeps its lengths and its controller: it goes on aiming and solving.
                    RemovedItem{"EndBone", &ArmRig::end, true, kSolved},
                    RemovedItem{"MiddleBone", &ArmRig::middle, true, kSolved},
                    RemovedItem{"UpperBone", &ArmRig::upper, true, kSolved},
                    RemovedItem{"Root", &ArmRig::root, false, kNothing},
                    RemovedItem{"TopOfTheHierarchy", &ArmRig::top, false, kNothing}),
    [](const testing::TestParamInfo<RemovedItem>& c) { return std::string(c.param.name); });

}  // namespace

}  // namespace faults
