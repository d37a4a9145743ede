// The demonstration arm, evaluated frame by frame through the loaded plug-in file: the solver
// keys its outputs at every frame, the hand that the host's rig moves with them reaches the
// controller wherever the limb can, and the scene it leaves saves and loads back the same.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "posed_arm.h"
#include "limb_reach.h"
#include "standin/host.h"

namespace geometry_test {
namespace {

using standin::ItemId;
using standin::kNone;

// The demonstration's limb worked by hand: bones of 1.0 and 0.8 at Stretch 1, autoStretch 0.001
// and maxStretch 0.4, so the cap is at 1.8 * 1.001 * 1.4 and the capped limb 1.8 + 1.8 * 1.001 * 0.4.
constexpr double kDemoChain = 1.8;
constexpr double kDemoCap = kDemoChain * 1.001 * 1.4;
constexpr double kDemoCappedLength = kDemoChain + kDemoChain * 1.001 * 0.4;

class DemoArm : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
        ASSERT_TRUE(host.loadSceneFile(std::string(QM_SOURCE_DIR) + "/examples/demo_arm.json", error)) << error;
        EXPECT_TRUE(host.loadWarnings().empty());
        shoulder = scene().findItem("Shoulder");
        hand = scene().findItem("Hand");
        controller = scene().findItem("HandCtrl");
        ASSERT_NE(shoulder, kNone);
        ASSERT_NE(hand, kNone);
        ASSERT_NE(controller, kNone);
        const auto instances = host.instancesOn(shoulder);
        ASSERT_EQ(instances.size(), 1u);
        solver = instances.front();
        ASSERT_TRUE(qm_test::savedStretch(host, solver, stretchSettings));
    }

    standin::Scene& scene() { return host.scene(); }

    // Rest lengths as the host's bones carry them, the stretch settings as the instance saves them.
    LimbSettings limbAt(double time) {
        const ItemId forearm = scene().parent(hand);
        LimbSettings limb;
        limb.upperLength = scene().restLength(scene().parent(forearm));
        limb.lowerLength = scene().restLength(forearm);
        limb.stretch = scene().envelopeValue(qm_test::solverEnvelope(scene(), shoulder, "Stretch"), time);
        limb.autoStretch = stretchSettings.autoStretch;
        limb.maxStretch = stretchSettings.maxStretch;
        return limb;
    }

    standin::Host host;
    ItemId shoulder = kNone;
    ItemId hand = kNone;
    ItemId controller = kNone;
    standin::InstanceId solver = 0;
    qm_test::StretchSettings stretchSettings;
};

TEST_F(DemoArm, KeysEachOutputEnvelopeOncePerFrame) {
    const std::vector<double> times = frameTimes(scene());
    for (const double t : times)
        host.evaluate(t);

    for (const std::string& channel : qm_test::kOutputChannels) {
        SCOPED_TRACE(channel);
        const standin::EnvelopeId envelope = qm_test::solverEnvelope(scene(), shoulder, channel);
        ASSERT_NE(envelope, kNone) << "no envelope in the solver's group under Shoulder";
        std::vector<double> keyTimes;
        for (const standin::KeyData& key : scene().keys(envelope))
            keyTimes.push_back(key.time);
        EXPECT_EQ(keyTimes, times);
    }
}

TEST_F(DemoArm, HandReachesTheControllerUntilTheCapAndFallsShortBeyondIt) {
    enum Stretch { Bent, Stretched, Capped };
    std::map<Stretch, int> frames;
    for (const double t : frameTimes(scene())) {
        host.evaluate(t);
        const LimbSettings limb = limbAt(t);
        const standin::Vec3 root = host.worldPosition(shoulder, t);
        const standin::Vec3 target = host.worldPosition(controller, t);
        const double d = distance(root, target);
        EXPECT_NEAR(restChainLength(limb), kDemoChain, 1e-9);
        EXPECT_NEAR(capDistance(limb), kDemoCap, 1e-6);
        const Reach reach = classify(limb, d);
        if (reach == Reach::Undecided) continue;
        const standin::Vec3 end = host.worldPosition(hand, t);
        EXPECT_TRUE(handLandsAsTheLimbAllows(limb, reach, root, target, end)) << "at time " << t;
        if (reach == Reach::Capped) {
            EXPECT_NEAR(distance(root, end), kDemoCappedLength, 1e-3) << "at time " << t;
            ++frames[Capped];
        } else if (d > limb.stretch * restChainLength(limb)) {
            ++frames[Stretched];
        } else {
            ++frames[Bent];
        }
    }
    // The demonstration's controller path runs inside reach, through full extension and past the cap.
    EXPECT_GT(frames[Bent], 0);
    EXPECT_GT(frames[Stretched], 0);
    EXPECT_GT(frames[Capped], 0);
}

TEST_F(DemoArm, SavedSceneLoadsBackTheSame) {
    for (int frame = 0; frame <= 90; frame += 10)
        host.evaluate(frame / 30.0);
    const std::string saved = host.saveSceneText();
    standin::Host again;
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(again, error)) << error;
    ASSERT_TRUE(again.loadSceneText(saved, error)) << error;
    // The instance keeps the stored names pending until its rig is bound at an evaluation; one
    // at an evaluated time writes the same keys again.
    again.evaluate(0.0);
    EXPECT_EQ(again.saveSceneText(), saved);
    // The solver's keys at the evaluated times are in the file, in the group it found.
    const standin::Scene& loaded = again.scene();
    const standin::GroupId group = loaded.findGroup(loaded.itemGroup(loaded.findItem("Shoulder")), "Quellomark");
    EXPECT_EQ(loaded.keyCount(loaded.findEnvelope(group, "AngleArm1")), 10u);
}

}  // namespace
}  // namespace geometry_test
