// An evaluation whose aim gives no direction to turn to (the controller on the root, or straight
// along the up reference) hands back a finite rotation and leaves no trace: every later evaluation
// is the one a host that skipped it gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "posed_arm.h"
#include "solver_run.h"
#include "standin/host.h"

namespace geometry_test {
namespace {

using standin::Vec3;

constexpr int kFrames = 16;
constexpr int kDegenerateFrame = 6;

// Before the degenerate frame the path leaves the horizontal plane, so that the carried up vector
// is no longer the world's up when the controller lands on the root.
Vec3 circlingThenOnTheRoot(int f) {
    if (f == kDegenerateFrame) return {0.0, 0.0, 0.0};
    return {1.2 * std::cos(0.4 * f), 0.2 + 0.5 * std::sin(0.3 * f), 0.5 + 1.2 * std::sin(0.4 * f)};
}

// Level with the root until the degenerate frame, so the up vector stays the world's up, which
// the aim straight above the root then runs along.
Vec3 levelThenStraightAbove(int f) {
    if (f == kDegenerateFrame) return {0.0, 1.7, 0.0};
    const double rise = f < kDegenerateFrame ? 0.0 : 0.6 * std::sin(0.7 * f);
    return {1.5 * std::cos(0.5 * f), rise, 1.5 * std::sin(0.5 * f)};
}

struct AimPath {
    const char* name;
    Vec3 (*offset)(int frame);  // the controller's offset from the root's world position
    // Without an "IKFKBlend" channel the whole rotation comes from the aim, the twist that the
    // carried up vector gives included; with it, the bank is the keyed one and the limb is solved.
    bool blendChannel;
};

void PrintTo(const AimPath& path, std::ostream* out) { *out << path.name; }

const AimPath kPaths[] = {
    {"ControllerOnTheRoot", circlingThenOnTheRoot, true},
    {"ControllerOnTheRootAimOnly", circlingThenOnTheRoot, false},
    {"ControllerStraightAboveTheRoot", levelThenStraightAbove, true},
    {"ControllerStraightAboveTheRootAimOnly", levelThenStraightAbove, false},
};

// The same arm under two tilted parents in a fresh host, the controller keyed along the path.
standin::ItemId buildScene(standin::Host& host, const AimPath& path) {
    std::string error;
    EXPECT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
    ArmLayout layout = posedLayout({FramePose{{0.5, 1.0, -0.25}, {0.3, -0.2, 0.1}, {}, {0.05, 0.0, 0.2}, 1.0},
                                    FramePose{{-0.75, 0.25, 0.5}, {-0.6, 0.4, 0.7}, {0.1, 0.0, 0.0}, {}, 1.0}},
                                   FramePose{{0.25, -0.5, 0.75}, {0.2, 0.1, -0.3}, {}, {0.1, -0.2, 0.3}, 1.0});
    layout.upperLength = 1.5;
    layout.middleLength = 1.25;
    standin::Scene& scene = host.scene();
    const ArmRig rig = buildArm(scene, layout);
    if (!path.blendChannel) {
        // A solver group already in the scene is taken as it is, without the missing channel.
        const standin::GroupId group = scene.createGroup(scene.itemGroup(rig.root), qm_test::kSolverGroup);
        for (const char* channel : {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3", "CtrlRotConst", "Stretch"}) {
            scene.createEnvelope(group, channel);
        }
    }
    EXPECT_NE(qm_test::applyUnselected(host, rig.root, error), 0u) << error;
    for (int f = 0; f < kFrames; ++f) {
        const double t = f / 30.0;
        const Vec3 root = host.worldPosition(rig.root, t);
        const Vec3 off = path.offset(f);
        scene.setParam(rig.controller, standin::Param::Position, {root.x + off.x, root.y + off.y, root.z + off.z}, t);
    }
    return rig.root;
}

std::vector<double> timesWithout(int skippedFrame) {
    std::vector<double> out;
    for (int f = 0; f < kFrames; ++f) {
        if (f != skippedFrame) out.push_back(f / 30.0);
    }
    return out;
}

class DegenerateAim : public testing::TestWithParam<AimPath> {};

TEST_P(DegenerateAim, LeavesLaterEvaluationsAsIfItHadNotHappened) {
    standin::Host visited;
    const standin::ItemId shoulder = buildScene(visited, GetParam());
    std::vector<EvaluatedFrame> withIt = evaluateAndRecord(visited, shoulder, timesWithout(-1));

    const EvaluatedFrame& degenerate = withIt[kDegenerateFrame];
    for (const std::uint64_t angle : degenerate.rotation) {
        EXPECT_TRUE(std::isfinite(std::bit_cast<double>(angle))) << describe(degenerate);
    }
    for (const std::uint64_t key : degenerate.keys) {
        EXPECT_TRUE(key == kNoKey || std::isfinite(std::bit_cast<double>(key))) << describe(degenerate);
    }
    withIt.erase(withIt.begin() + kDegenerateFrame);

    standin::Host skipped;
    const standin::ItemId otherShoulder = buildScene(skipped, GetParam());
    const std::vector<EvaluatedFrame> withoutIt =
        evaluateAndRecord(skipped, otherShoulder, timesWithout(kDegenerateFrame));

    EXPECT_TRUE(sameFrames(withoutIt, withIt));
}

INSTANTIATE_TEST_SUITE_P(Paths, DegenerateAim, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<AimPath>& path) { return path.param.name; });

// What makes the comparison above worth making: an ordinary evaluation does carry its up vector
// on, so leaving one out changes the twist of the frames after it (looked at before the
// degenerate frame, so that nothing else can tell the two runs apart).
TEST(CarriedTwist, FollowsTheEvaluationsActuallyMade) {
    const AimPath& path = kPaths[1];
    ASSERT_FALSE(path.blendChannel);
    constexpr int kOrdinaryFrame = kDegenerateFrame - 3;
    constexpr int kLookedAt = kDegenerateFrame - 1;

    standin::Host visited;
    const standin::ItemId shoulder = buildScene(visited, path);
    const std::vector<EvaluatedFrame> withIt = evaluateAndRecord(visited, shoulder, timesWithout(-1));

    standin::Host skipped;
    const standin::ItemId otherShoulder = buildScene(skipped, path);
    const std::vector<EvaluatedFrame> withoutIt =
        evaluateAndRecord(skipped, otherShoulder, timesWithout(kOrdinaryFrame));

    // The twist about the aim is the bank; a difference of rounding alone would not count.
    const double bankWith = std::bit_cast<double>(withIt[kLookedAt].rotation[2]);
    const double bankWithout = std::bit_cast<double>(withoutIt[kLookedAt - 1].rotation[2]);
    EXPECT_GT(std::fabs(bankWith - bankWithout), 1e-3) << describe(withIt[kLookedAt]);
}

}  // namespace
}  // namespace geometry_test
