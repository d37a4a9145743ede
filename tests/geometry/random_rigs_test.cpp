// Random arms under random parent chains, with random stretch settings, reaching for a controller
// placed within reach, around full extension and beyond the cap. The plug-in file drives the rig;
// the host's forward kinematics says where the hand lands; geometry says where it may land.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "posed_arm.h"
#include "limb_reach.h"
#include "standin/host.h"

namespace geometry_test {
namespace {

using standin::Vec3;

constexpr double kPi = std::numbers::pi;

// Draws from a fixed-seed engine with its own conversion to doubles, so that every platform and
// standard library sees the same rigs.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : engine_(seed) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    int integer(int lo, int hi) { return lo + static_cast<int>(engine_() % static_cast<std::uint64_t>(hi - lo + 1)); }
    Vec3 box(double half) { return {uniform(-half, half), uniform(-half, half), uniform(-half, half)}; }
    Vec3 angles() { return box(kPi); }
    Vec3 direction() {
        const double z = uniform(-1.0, 1.0);
        const double around = uniform(-kPi, kPi);
        const double r = std::sqrt(1.0 - z * z);
        return {r * std::cos(around), r * std::sin(around), z};
    }

private:
    std::mt19937_64 engine_;
};

ArmLayout randomArm(Draw& draw) {
    std::vector<FramePose> frames;
    const int depth = draw.integer(0, 4);
    double scaleSoFar = 1.0;
    for (int i = 0; i < depth; ++i) {
        FramePose frame{draw.box(3.0), draw.angles(), draw.box(1.0), draw.angles(), 1.0};
        // Uniform scales whose product over the chain is 1 leave Shoulder's world frame rigid,
        // so the limb keeps its lengths in world space.
        frame.scale = i + 1 < depth ? draw.uniform(0.5, 2.0) : 1.0 / scaleSoFar;
        scaleSoFar *= frame.scale;
        frames.push_back(frame);
    }
    const FramePose shoulder{draw.box(2.0), draw.angles(), draw.box(1.0), draw.angles(), 1.0};
    ArmLayout layout = posedLayout(frames, shoulder);
    layout.upperLength = draw.uniform(0.2, 3.0);
    layout.middleLength = draw.uniform(0.2, 3.0);
    return layout;
}

// Where the controller goes, as a range of distances from the root.
struct Placement {
    const char* name;
    double (*nearest)(const LimbSettings&);
    double (*farthest)(const LimbSettings&);
};

double scaledChain(const LimbSettings& limb) { return limb.stretch * restChainLength(limb); }

const Placement kPlacements[] = {
    {"within reach", [](const LimbSettings& l) { return 0.02 * scaledChain(l); }, scaledChain},
    {"near full extension", [](const LimbSettings& l) { return 0.97 * scaledChain(l); },
     [](const LimbSettings& l) { return 1.03 * capDistance(l); }},
    {"beyond the cap", capDistance, [](const LimbSettings& l) { return 2.0 * capDistance(l) + 1.0; }},
};

constexpr int kRigs = 300;
constexpr int kPositionsPerPlacement = 10;
constexpr std::size_t kReportedFailures = 8;

TEST(RandomRigs, HandLandsWhereTheLimbAllows) {
    standin::Host host;
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
    Draw draw(20240611);

    std::vector<std::string> failures;
    int followed = 0;
    int capped = 0;
    for (int r = 0; r < kRigs; ++r) {
        host.clearScene();
        const ArmLayout layout = randomArm(draw);
        const ArmRig rig = buildArm(host.scene(), layout);
        const standin::InstanceId solver = qm_test::applyUnselected(host, rig.root, error);
        ASSERT_NE(solver, 0u) << error;

        LimbSettings limb;
        limb.upperLength = layout.upperLength;
        limb.lowerLength = layout.middleLength;
        limb.stretch = draw.uniform(0.5, 2.0);
        // The instance keeps the settings its block gives it, in single precision.
        const auto autoStretch = static_cast<float>(draw.uniform(0.0, 0.05));
        const auto maxStretch = static_cast<float>(draw.uniform(0.0, 1.0));
        ASSERT_TRUE(qm_test::loadStretch(host, solver, autoStretch, maxStretch, error)) << error;
        limb.autoStretch = autoStretch;
        limb.maxStretch = maxStretch;
        const standin::EnvelopeId stretch = qm_test::solverEnvelope(host.scene(), rig.root, "Stretch");
        ASSERT_NE(stretch, standin::kNone) << "rig " << r << ": the solver's channels are not bound";
        host.scene().setKeys(stretch, {standin::KeyData{0.0, limb.stretch}});

        int frame = 0;
        for (const Placement& placement : kPlacements) {
            for (int i = 0; i < kPositionsPerPlacement; ++i, ++frame) {
                const double t = frame / 30.0;
                const Vec3 root = host.worldPosition(rig.root, t);
                const double d = draw.uniform(placement.nearest(limb), placement.farthest(limb));
                const Vec3 towards = draw.direction();
                host.scene().setParam(rig.controller, standin::Param::Position,
                                      {root.x + d * towards.x, root.y + d * towards.y, root.z + d * towards.z}, t);
                host.evaluate(t);

                const Vec3 target = host.worldPosition(rig.controller, t);
                const Reach reach = classify(limb, distance(root, target));
                if (reach == Reach::Undecided) continue;
                (reach == Reach::Capped ? capped : followed) += 1;
                const testing::AssertionResult landed = handLandsAsTheLimbAllows(
                    limb, reach, host.worldPosition(rig.root, t), target, host.worldPosition(rig.end, t));
                if (!landed) {
                    std::ostringstream where;
                    where << "rig " << r << " (" << layout.ancestorPoses.size() << " parents), " << placement.name
                          << " #" << i << ": " << landed.message();
                    failures.push_back(where.str());
                }
            }
        }
    }

    std::ostringstream report;
    for (std::size_t i = 0; i < failures.size() && i < kReportedFailures; ++i)
        report << failures[i] << "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " of " << followed + capped << " placements miss, among them:\n"
                                  << report.str();
    // Enough of both kinds that the sweep says something about each.
    EXPECT_GT(followed, kRigs * kPositionsPerPlacement);
    EXPECT_GT(capped, kRigs * kPositionsPerPlacement);
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

// Parents that scale the root's world frame change how far the limb reaches, but the root must
// still turn its +Z onto the controller: the hand, which the solve keeps on that axis, lies on
// the line from the root to the controller whatever the scale.
TEST(RandomRigs, ScaledParentsStillAimTheLimbAtTheController) {
    standin::Host host;
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
    Draw draw(77031);
    for (int r = 0; r < 60; ++r) {
        host.clearScene();
        ArmLayout layout = randomArm(draw);
        for (FramePose& frame : layout.ancestorPoses)
            frame.scale = draw.uniform(0.4, 2.5);
        const ArmRig rig = buildArm(host.scene(), layout);
        ASSERT_NE(qm_test::applyUnselected(host, rig.root, error), 0u) << error;
        for (int i = 0; i < 5; ++i) {
            const double t = (5 * r + i) / 30.0;
            const Vec3 root = host.worldPosition(rig.root, t);
            const Vec3 towards = draw.direction();
            const double d = draw.uniform(0.3, 4.0);
            host.scene().setParam(rig.controller, standin::Param::Position,
                                  {root.x + d * towards.x, root.y + d * towards.y, root.z + d * towards.z}, t);
            host.evaluate(t);
            const Vec3 hand = host.worldPosition(rig.end, t);
            const Vec3 along{hand.x - root.x, hand.y - root.y, hand.z - root.z};
            const double length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
            ASSERT_GT(length, 1e-6);
            const double cosine = (along.x * towards.x + along.y * towards.y + along.z * towards.z) / length;
            EXPECT_GT(cosine, 1.0 - 1e-6)
                << "rig " << r << " (" << layout.ancestorPoses.size() << " parents), position " << i;
        }
    }
}

}  // namespace
}  // namespace geometry_test
