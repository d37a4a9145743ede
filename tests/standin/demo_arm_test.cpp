// The demonstration rig with the real plug-in: the hand follows the controller inside reach,
// stretches beyond it, and stops on the line to the controller beyond the stretch cap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "standin/host.h"
#include "standin/scene_file.h"
#include "support/plugin_host.h"

namespace {

using standin::Vec3;

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class StandinDemoArm : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
        ASSERT_TRUE(host.loadSceneFile(std::string(QM_SOURCE_DIR) + "/examples/demo_arm.json", error)) << error;
        EXPECT_TRUE(host.loadWarnings().empty());
    }
    standin::Host host;
};

TEST_F(StandinDemoArm, HandFollowsTheControllerThroughEveryRegime) {
    standin::Scene& scene = host.scene();
    const standin::ItemId shoulder = scene.findItem("Shoulder");
    const standin::ItemId hand = scene.findItem("Hand");
    const standin::ItemId ctrl = scene.findItem("HandCtrl");
    ASSERT_EQ(host.instancesOn(shoulder).size(), 1u);
    const double chain = 1.8;
    const double cap = chain * 1.001 * 1.4;
    int inside = 0, stretched = 0, capped = 0;
    for (int frame = scene.firstFrame(); frame <= scene.lastFrame(); ++frame) {
        const double t = frame / scene.fps();
        host.evaluate(t);
        const Vec3 root = host.worldPosition(shoulder, t);
        const Vec3 target = host.worldPosition(ctrl, t);
        const Vec3 end = host.worldPosition(hand, t);
        const double d = distance(root, target);
        if (d <= cap - 0.01) {
            EXPECT_LT(distance(end, target), 0.01) << "frame " << frame << " d " << d;
            (d < chain ? inside : stretched)++;
        } else if (d > cap + 0.01) {
            // Straight along the line to the controller, at the capped length.
            EXPECT_NEAR(distance(root, end), chain + chain * 1.001 * 0.4, 1e-3) << "frame " << frame;
            EXPECT_NEAR(distance(root, end) + distance(end, target), d, 1e-3) << "frame " << frame;
            ++capped;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(stretched, 0);
    EXPECT_GT(capped, 0);
}

TEST_F(StandinDemoArm, SavedSceneLoadsBackTheSame) {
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
    const standin::Scene& scene = again.scene();
    const standin::GroupId group = scene.findGroup(scene.itemGroup(scene.findItem("Shoulder")), "Quellomark");
    EXPECT_EQ(scene.keyCount(scene.findEnvelope(group, "AngleArm1")), 10u);
}

}  // namespace
