// The evaluation pipeline against a small fake host: aim, twist, blend, keys and write-back.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <limits>
#include <numbers>

#include "bound_rig.h"
#include "module/service_entries.h"
#include "solver/aim_rotation.h"
#include "solver/evaluate_motion.h"

namespace qm::test {
namespace {

constexpr double kPi = std::numbers::pi;

// The host's rotation in column-vector form: bank about Z, then pitch about X, then heading about Y.
Eigen::Matrix3d hostRotation(double heading, double pitch, double bank) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    return (AngleAxisd(heading, Vector3d::UnitY()) * AngleAxisd(pitch, Vector3d::UnitX()) *
            AngleAxisd(bank, Vector3d::UnitZ()))
        .toRotationMatrix();
}

Eigen::Matrix3d hostRotation(const std::array<double, 3>& hpb) { return hostRotation(hpb[0], hpb[1], hpb[2]); }

class EvaluateMotionTest : public ::testing::Test {
protected:
    EvaluateMotionTest() : instance(host.boundInstance()) {
        // The aim in these tests is the controller's position minus this point. The keyed angles
        // are distinct and not zero, so a swapped axis or a fallback to the keyed rotation can be
        // told from an aimed result.
        host.setWorldPosition(host.root, 1.0, 2.0, 3.0);
        host.keyedRotation = {0.3, -0.2, 0.7};
    }

    // Evaluates instance at time t and gives the rotation written back.
    std::array<double, 3> evaluate(double t = 0.0) { return evaluate(instance, t); }

    std::array<double, 3> evaluate(SolverInstance& which, double t) {
        const HostMotionAccess access = host.access(t);
        const std::size_t before = host.rotationWrites.size();
        evaluateMotion(&which, &access);
        EXPECT_EQ(host.rotationWrites.size(), before + 1);
        // EXPECT_EQ does not stop the function, so back() must not be reached with an empty list.
        // The NaNs make the caller's own comparisons fail as well.
        if (host.rotationWrites.size() != before + 1) {
            return {NAN, NAN, NAN};
        }
        EXPECT_EQ(host.rotationWrites.back().param, HOST_PARAM_ROTATION);
        return host.rotationWrites.back().value;
    }

    // The rotation a fresh instance without the blend hands back: the aim alone.
    std::array<double, 3> aimOnly(double t = 0.0) {
        // A fresh instance keeps the aim from depending on, or changing, the up vector carried by
        // the fixture's own. Without a blend envelope the limb solve is skipped too, so no keys
        // are written.
        SolverInstance fresh = host.boundInstance();
        fresh.blendEnvelope = nullptr;
        return evaluate(fresh, t);
    }

    void placeController(double x, double y, double z) { host.setWorldPosition(host.controller, x, y, z); }

    BoundRig host;
    SolverInstance instance;
};

// The world orientation of the root carries +Z along the aim and +Y nearest world up.
void expectAimedFrame(const Eigen::Matrix3d& world, const Eigen::Vector3d& aim, const Eigen::Vector3d& up) {
    const Eigen::Vector3d forward = aim.normalized();
    // Takes away the part of up that lies along the aim and normalises the rest. An aim parallel
    // to up would leave a zero vector, so callers must not pass one.
    const Eigen::Vector3d expectedUp = (up - up.dot(forward) * forward).normalized();
    EXPECT_LE((world * Eigen::Vector3d::UnitZ() - forward).norm(), 1e-5);
    EXPECT_LE((world * Eigen::Vector3d::UnitY() - expectedUp).norm(), 1e-5);
}

TEST_F(EvaluateMotionTest, WithoutAControllerNothingIsReadOrWritten) {
    instance.controllerItem = nullptr;
    const HostMotionAccess access = host.access(0.0);
    evaluateMotion(&instance, &access);
    // A missing controller ends the evaluation before the keyed rotation is read, and the up
    // vector keeps its initial value.
    EXPECT_EQ(host.rotationReads, 0);
    EXPECT_TRUE(host.rotationWrites.empty());
    EXPECT_TRUE(host.keyWrites.empty());
    EXPECT_EQ(instance.upHint.y, 1.0);
}

TEST_F(EvaluateMotionTest, RootWithoutParentAimsItsZAxisThroughItsPivotRotation) {
    instance.blendEnvelope = nullptr;
    host.setParam(host.root, HOST_PARAM_PIVOT_ROTATION, 0.4, -0.3, 0.2);
    // The aim is (4, 6, -2) - (1, 2, 3) = (3, 4, -5).
    placeController(4.0, 6.0, -2.0);
    const auto rotation = evaluate();
    // Row-vector L * Rp is Rp * L in column form.
    expectAimedFrame(hostRotation(0.4, -0.3, 0.2) * hostRotation(rotation), {3.0, 4.0, -5.0}, {0, 1, 0});
    EXPECT_TRUE(host.keyWrites.empty());  // no blend envelope, no solve
}

TEST_F(EvaluateMotionTest, RootUnderAParentChainAimsInWorldSpace) {
    instance.blendEnvelope = nullptr;
    const HostItem grandparent = host.addItem();
    const HostItem parent = host.addItem(grandparent);
    host.setParent(host.root, parent);
    host.setParam(grandparent, HOST_PARAM_ROTATION, -1.1, 0.5, 0.3);
    // An offset that must not matter: the root's world position is set directly, so only the
    // rotations of the chain affect the expected frame.
    host.setParam(grandparent, HOST_PARAM_POSITION, 5, -1, 2);
    host.setParam(grandparent, HOST_PARAM_SCALING, 1, 1, 1);
    host.setParam(parent, HOST_PARAM_ROTATION, 0.7, 0.2, -0.9);
    host.setParam(parent, HOST_PARAM_PIVOT_ROTATION, 0.1, 0.6, 0.0);
    host.setParam(parent, HOST_PARAM_SCALING, 1, 1, 1);
    host.setParam(host.root, HOST_PARAM_PIVOT_ROTATION, 0.25, 0.0, -0.4);
    // The aim is (-2, 0.5, 7) - (1, 2, 3) = (-3, -1.5, 4).
    placeController(-2.0, 0.5, 7.0);
    const auto rotation = evaluate();

    // In column form the outermost item stands leftmost, and an item's pivot rotation stands left
    // of its own rotation. The grandparent has no pivot rotation set, so it adds one factor only.
    const Eigen::Matrix3d parentWorld =
        hostRotation(-1.1, 0.5, 0.3) * hostRotation(0.1, 0.6, 0.0) * hostRotation(0.7, 0.2, -0.9);
    const Eigen::Matrix3d rootWorld = parentWorld * hostRotation(0.25, 0.0, -0.4) * hostRotation(rotation);
    expectAimedFrame(rootWorld, {-3.0, -1.5, 4.0}, {0, 1, 0});
}

TEST_F(EvaluateMotionTest, EachHostQueryIsAskedOncePerEvaluation) {
    const HostItem parent = host.addItem();
    host.setParent(host.root, parent);
    host.setParam(parent, HOST_PARAM_SCALING, 1, 1, 1);
    placeController(0, 0, 10);
    evaluate();
    const fake::Item& root = host.item(host.root);
    const fake::Item& up = host.item(parent);
    // The counters cover the single evaluate call above, so asking again for one of these values
    // would raise its count to 2.
    EXPECT_EQ(host.rotationReads, 1);
    EXPECT_EQ(root.parentQueries, 1);
    EXPECT_EQ(root.paramQueries[HOST_PARAM_WORLD_POSITION], 1);
    EXPECT_EQ(root.paramQueries[HOST_PARAM_PIVOT_ROTATION], 1);
    EXPECT_EQ(host.item(host.controller).paramQueries[HOST_PARAM_WORLD_POSITION], 1);
    EXPECT_EQ(up.parentQueries, 1);
    for (int code :
         {HOST_PARAM_ROTATION, HOST_PARAM_POSITION, HOST_PARAM_SCALING, HOST_PARAM_PIVOT, HOST_PARAM_PIVOT_ROTATION}) {
        EXPECT_EQ(up.paramQueries[static_cast<std::size_t>(code)], 1) << code;
    }
}

TEST_F(EvaluateMotionTest, BlendMixesHeadingAndPitchAndTakesTheKeyedBank) {
    placeController(2.0, 4.0, 5.0);
    const auto aimed = aimOnly();
    const auto& k = host.keyedRotation;
    struct Case {
        double envelopeValue, w;
    };
    // The weight is the envelope's value limited to 0..1: 2.5 becomes 1 and -0.3 becomes 0. At
    // 0.25 the heading is 0.75 of the aimed one plus 0.25 * 0.3 = 0.075. The bank is not mixed: it
    // is the keyed one even at weight 0.
    for (const Case c :
         {Case{0.0, 0.0}, Case{1.0, 1.0}, Case{0.25, 0.25}, Case{2.5, 1.0}, Case{1.5, 1.0}, Case{-0.3, 0.0}}) {
        SCOPED_TRACE(c.envelopeValue);
        host.envelope(host.ikfkBlend).value = c.envelopeValue;
        SolverInstance fresh = host.boundInstance();
        const auto rotation = evaluate(fresh, 0.0);
        EXPECT_NEAR(rotation[0], (1 - c.w) * aimed[0] + c.w * k[0], 1e-12);
        EXPECT_NEAR(rotation[1], (1 - c.w) * aimed[1] + c.w * k[1], 1e-12);
        EXPECT_EQ(rotation[2], k[2]);
    }
}

TEST_F(EvaluateMotionTest, LimbKeysFollowTheDistanceToTheController) {
    host.envelope(host.ikfkBlend).value = 1.0;  // the solve runs whatever the blend
    placeController(1.0, 2.0, 4.0);  // distance 1
    evaluate(0.5);
    // Two bones of length 1 and a distance of 1 make an equilateral triangle with 60 degrees in
    // each corner. The first joint turns by -60 degrees, the second by 180 - 60 = 120. Keys pass
    // through single precision, hence the casts.
    EXPECT_EQ(*host.keyAt(host.angleArm1, 0.5), static_cast<double>(static_cast<float>(-kPi / 3)));
    EXPECT_EQ(*host.keyAt(host.angleArm2, 0.5), static_cast<double>(static_cast<float>(2 * kPi / 3)));
    // The target lies within the reach of 1 + 1 = 2, so both offsets stay at 0.
    EXPECT_EQ(*host.keyAt(host.zPosArm2, 0.5), 0.0);
    EXPECT_EQ(*host.keyAt(host.zPosArm3, 0.5), 0.0);
}

TEST_F(EvaluateMotionTest, WithoutBoneLengthsTheBlendAppliesButNoKeysAreWritten) {
    instance.boneLengths.clear();
    instance.endItem = nullptr;  // the chain check then finds nothing to bind
    placeController(2.0, 4.0, 5.0);
    const auto rotation = evaluate();
    // The keyed bank in the result shows that the blend ran although the solve was left out.
    EXPECT_EQ(rotation[2], host.keyedRotation[2]);
    EXPECT_TRUE(host.keyWrites.empty());
}

TEST_F(EvaluateMotionTest, SecondEvaluationAtTheSameTimeHandsBackTheSameRotation) {
    placeController(-3.0, 5.0, 1.0);
    host.envelope(host.ikfkBlend).value = 0.0;
    const auto first = evaluate(1.0);
    const Vec3d up = instance.upHint;
    host.envelope(host.ctrlRotConst).value = 123.0;  // read by nothing
    const auto second = evaluate(1.0);
    // The first pass starts from the initial up vector, the second from the perpendicular part the
    // first left behind. Both give the same frame up to rounding, so evaluations repeated at one
    // time do not drift.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(second[static_cast<std::size_t>(i)], first[static_cast<std::size_t>(i)], 1e-6);
    }
    EXPECT_NEAR(instance.upHint.x, up.x, 1e-12);
    EXPECT_NEAR(instance.upHint.y, up.y, 1e-12);
    EXPECT_NEAR(instance.upHint.z, up.z, 1e-12);
    for (HostEnvelope envelope : {host.angleArm1, host.angleArm2, host.zPosArm2, host.zPosArm3}) {
        // The second pass replaces the keys at time 1 instead of adding to them.
        EXPECT_EQ(host.envelope(envelope).keys.size(), 1u);
    }
}

struct UpCase {
    Vec3d hint;
    bool snapsToY;
};

TEST(ChooseUpReference, SnapsToYOnlyBelowASquaredDistanceOf1e15) {
    const UpCase cases[] = {
        {{0, 1, 0}, true},       {{1e-9, 1, 0}, true},  // q = 1e-18
        {{3.1e-8, 1, 0}, true},  // q = 9.61e-16
        {{0, 1, 3.2e-8}, false},  // q = 1.024e-15
        {{0.001, 1, 0}, false},  // q = 1e-6
        {{0, -1, 0}, false},
    };
    // The measure is the squared distance from (0, 1, 0); for (0, -1, 0) it is 4, so a reversed
    // hint is kept. Kept hints come back exactly, without being normalised: (0.001, 1, 0) stays as
    // it is.
    for (const auto& c : cases) {
        const Vec3d u = chooseUpReference(c.hint);
        const Vec3d expected = c.snapsToY ? Vec3d{0, 1, 0} : c.hint;
        EXPECT_EQ(u.x, expected.x) << c.hint.x << " " << c.hint.z;
        EXPECT_EQ(u.y, expected.y) << c.hint.x << " " << c.hint.z;
        EXPECT_EQ(u.z, expected.z) << c.hint.x << " " << c.hint.z;
    }
}

TEST_F(EvaluateMotionTest, CarriedUpVectorBecomesThePerpendicularPartOfTheReference) {
    placeController(1.0, 2.0, 8.0);  // aim along +Z
    // Close enough to Y to snap, which is why exact values can be expected below.
    instance.upHint = {1e-9, 1.0, 0.0};
    evaluate();
    EXPECT_EQ(instance.upHint.x, 0.0);
    EXPECT_EQ(instance.upHint.y, 1.0);
    EXPECT_EQ(instance.upHint.z, 0.0);

    // Too far from Y to snap. It is already perpendicular to the aim, so only normalising changes
    // it, by its length sqrt(1 + 0.001 * 0.001) = sqrt(1.000001).
    instance.upHint = {0.001, 1.0, 0.0};
    evaluate();
    EXPECT_NEAR(instance.upHint.x, 0.001 / std::sqrt(1.000001), 1e-15);
    EXPECT_NEAR(instance.upHint.y, 1.0 / std::sqrt(1.000001), 1e-15);
    EXPECT_NEAR(instance.upHint.z, 0.0, 1e-15);
}

struct DegenerateCase {
    const char* what;
    double x, y, z;  // controller's world position; the root sits at (1, 2, 3)
    bool keysWritten;
};

TEST_F(EvaluateMotionTest, DegenerateAimHandsBackTheKeyedRotationAndDoesNotPoisonLaterOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    // The aim fails when it has no direction, runs parallel to the up reference or is not finite.
    // The first three cases still have a finite distance (0, 5 and 6), so the limb solve writes
    // its four keys; with NaN or infinity it writes none.
    const DegenerateCase cases[] = {
        {"controller at the root", 1.0, 2.0, 3.0, true},     {"controller straight above", 1.0, 7.0, 3.0, true},
        {"controller straight below", 1.0, -4.0, 3.0, true}, {"controller position no number", NAN, 2.0, 3.0, false},
        {"controller infinitely far", 1.0, 2.0, inf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.keyWrites.clear();
        // Blend 0 would hand back the aimed heading and pitch, so an exact keyed rotation has to
        // come from the fallback.
        host.envelope(host.ikfkBlend).value = 0.0;
        SolverInstance fresh = host.boundInstance();
        placeController(c.x, c.y, c.z);
        const auto rotation = evaluate(fresh, 2.0);
        EXPECT_EQ(rotation, host.keyedRotation);
        EXPECT_EQ(fresh.upHint.x, 0.0);
        EXPECT_EQ(fresh.upHint.y, 1.0);
        EXPECT_EQ(fresh.upHint.z, 0.0);
        EXPECT_EQ(host.keyWrites.size(), c.keysWritten ? 4u : 0u);

        // The next good aim gives the frame a new instance gives.
        placeController(4.0, 6.0, -2.0);
        // The same instance goes on after the failed aim. Exact equality with an untouched one
        // shows that nothing of the failure was carried over, and the last check rules out that
        // both fell back.
        const auto recovered = evaluate(fresh, 3.0);
        SolverInstance untouched = host.boundInstance();
        EXPECT_EQ(recovered, evaluate(untouched, 3.0));
        EXPECT_NE(recovered, host.keyedRotation);
    }
}

TEST_F(EvaluateMotionTest, DegenerateAimKeepsTheUpVectorOfTheLastGoodAim) {
    instance.blendEnvelope = nullptr;
    // This aim, (4, 1, 1), is tilted, so the carried up vector differs from the initial (0, 1, 0)
    // and a reset would be noticed.
    placeController(5.0, 3.0, 4.0);
    evaluate(1.0);
    const Vec3d carried = instance.upHint;
    placeController(1.0, 2.0, 3.0);
    EXPECT_EQ(evaluate(2.0), host.keyedRotation);
    EXPECT_EQ(instance.upHint.x, carried.x);
    EXPECT_EQ(instance.upHint.y, carried.y);
    EXPECT_EQ(instance.upHint.z, carried.z);
    EXPECT_NEAR(carried.x * carried.x + carried.y * carried.y + carried.z * carried.z, 1.0, 1e-12);
}

TEST_F(EvaluateMotionTest, WithoutAnItemServiceThereIsNothingToAimAt) {
    hostServices.items = nullptr;
    // With both positions equal the aim has no direction, so the keyed rotation is handed back. At
    // distance 0 the two equal bones fold onto each other: 180 - 0 degrees is the pi expected of
    // AngleArm2.
    const auto rotation = evaluate();
    EXPECT_EQ(rotation, host.keyedRotation);
    EXPECT_EQ(instance.upHint.y, 1.0);
    // Both positions read as zeros: the limb solve sees a distance of 0.
    EXPECT_EQ(*host.keyAt(host.angleArm2, 0.0), static_cast<double>(static_cast<float>(kPi)));
}

}  // namespace
}  // namespace qm::test
