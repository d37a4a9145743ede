// The limb solve: keys for every distance case, checked by the limb they describe.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "bound_rig.h"
#include "solver/solve_limb.h"
#include "solver/two_bone_job.h"

namespace qm::test {
namespace {

constexpr double kPi = std::numbers::pi;

struct LimbKeys {
    double angle1, angle2, offset2, offset3;
};

class SolveLimbTest : public ::testing::Test {
protected:
    SolveLimbTest() : instance(host.boundInstance()) {}

    // Solves for a reach of length d in a direction of no particular kind, at time t.
    LimbKeys solve(double d, double t = 0.25) {
        solveLimb(hostServices.channels, hostServices.envelopes, instance, t, Vec3d{0.48 * d, -0.6 * d, 0.64 * d});
        return {value(host.angleArm1, t), value(host.angleArm2, t), value(host.zPosArm2, t), value(host.zPosArm3, t)};
    }

    double value(HostEnvelope envelope, double t) {
        const auto key = host.keyAt(envelope, t);
        EXPECT_TRUE(key.has_value());
        return key.value_or(NAN);
    }

    BoundRig host;
    SolverInstance instance;
};

struct DistanceCase {
    const char* what;
    double len0, len1, stretch, d;
    double angle1, angle2;  // the worked values, to three places
    double offset;  // both bones
    double reached;  // where the limb ends: d less the soft term, or short of d when capped
};

// With autoStretch 0.001 and maxStretch 0.4. The soft terms worked by hand: at d = 2 it is
// 0.8 * 0.001 * 2; at d = 1.9, (exp(-0.1 pi) - 0.2) * 0.001 * 1.9; at d = 2.5 the excess 0.498
// gives (exp(-0.498 pi) - 0.2) * 0.001 * 2.5 with both bones at 1.25.
const DistanceCase distanceCases[] = {
    {"d = 1 bends without a second solve", 1, 1, 1, 1.0, -kPi / 3, 2 * kPi / 3, 0.0, 1.0},
    {"d = 2, the rest length, stays softly bent", 1, 1, 1, 2.0, -0.040, 0.080, 0.0, 1.9984},
    {"d = 1.9", 1, 1, 1, 1.9, -0.319, 0.638, 0.0, 1.8989922348870074},
    {"d = 2.5 stretches and stays soft", 1, 1, 1, 2.5, -0.0043, 0.0086, 0.25, 2.4999770254144087},
    {"d = 2.7 stretches straight", 1, 1, 1, 2.7, 0.0, 0.0, 0.35, 2.7},
    {"d = 3 is capped at m / 2", 1, 1, 1, 3.0, 0.0, 0.0, 0.4004, 2.8008},
    {"d = 0 folds the limb", 1, 1, 1, 0.0, -kPi / 2, kPi, 0.0, 0.0},
    {"d = 0, lengths (1, 2)", 1, 2, 1, 0.0, -kPi, kPi, 0.0, 1.0},
    {"d = 0, lengths (2, 1)", 2, 1, 1, 0.0, 0.0, kPi, 0.0, 1.0},
    {"Stretch 2, d = 1: bones of length 2", 1, 1, 2, 1.0, -1.318, 2.636, 1.0, 1.0},
    {"Stretch 2, d = 5: stretched straight", 1, 1, 2, 5.0, 0.0, 0.0, 1.5, 5.0},
};

TEST_F(SolveLimbTest, DistanceCasesDescribeALimbEndingWhereExpected) {
    double t = 0.0;
    for (const auto& c : distanceCases) {
        SCOPED_TRACE(c.what);
        t += 1.0;
        instance.boneLengths = {c.len0, c.len1};
        host.envelope(host.stretch).value = c.stretch;
        const LimbKeys keys = solve(c.d, t);

        EXPECT_NEAR(keys.angle1, c.angle1, 1e-3);
        EXPECT_NEAR(keys.angle2, c.angle2, 1e-3);
        EXPECT_NEAR(keys.offset2, c.offset, 1e-6);
        EXPECT_NEAR(keys.offset3, c.offset, 1e-6);
        // The bones, lengthened by their offsets and turned by the keyed angles, end on the line
        // to the controller at the expected distance.
        const double b1 = c.len0 + keys.offset2;
        const double b2 = c.len1 + keys.offset3;
        const double endX = b1 * std::cos(keys.angle1) + b2 * std::cos(keys.angle1 + keys.angle2);
        const double endY = b1 * std::sin(keys.angle1) + b2 * std::sin(keys.angle1 + keys.angle2);
        EXPECT_NEAR(endX, c.reached, 1e-6);
        EXPECT_NEAR(endY, 0.0, 1e-6);
    }
}

TEST_F(SolveLimbTest, KeysAreSinglePrecisionAndWrittenInChannelOrder) {
    solve(3.0, 0.5);
    ASSERT_EQ(host.keyWrites.size(), 4u);
    const HostEnvelope order[] = {host.angleArm1, host.angleArm2, host.zPosArm2, host.zPosArm3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(host.keyWrites[static_cast<std::size_t>(i)].envelope, order[i]);
        EXPECT_EQ(host.keyWrites[static_cast<std::size_t>(i)].time, 0.5);
    }
    EXPECT_EQ(host.keyWrites[2].value, static_cast<double>(0.4004f));
    EXPECT_EQ(host.keyWrites[3].value, static_cast<double>(0.4004f));
}

TEST_F(SolveLimbTest, CapIsReachedOnlyBeyondMaxStretch) {
    // autoStretch 0.5 and maxStretch 0.5 keep the sums exact: k = 1.5, the chain at k is 3 and
    // may lengthen by 1.5, exactly the excess at d = 4.5. Below the cap the bones scale by k
    // and share the excess (1.25 each); at the cap they scale by s and share m (0.75 each).
    instance.autoStretch = 0.5;
    instance.maxStretch = 0.5;
    const LimbKeys atCap = solve(4.5, 1.0);
    EXPECT_EQ(atCap.offset2, 1.25);
    EXPECT_EQ(atCap.angle2, 0.0);
    const LimbKeys beyond = solve(std::nextafter(4.5, 5.0), 2.0);
    EXPECT_EQ(beyond.offset2, 0.75);
    EXPECT_EQ(beyond.offset3, 0.75);
}

TEST_F(SolveLimbTest, BendExactlyAtTheSoftBoundShortensByAutoStretchTimesD) {
    // Just below a bend of 1.5, within 1e-15 of it, the soft term is d * autoStretch.
    double d = 2.0 * std::cos(0.75);
    while (!(lawOfCosinesAngles(d, 1.0, 1.0).a1 < 1.5)) {
        d = std::nextafter(d, 3.0);
    }
    ASSERT_LT(1.5 - lawOfCosinesAngles(d, 1.0, 1.0).a1, 1e-15);
    const LimbKeys keys = solve(d);
    const double endX = std::cos(keys.angle1) + std::cos(keys.angle1 + keys.angle2);
    EXPECT_NEAR(endX, d - d * 0.001, 1e-6);
}

TEST_F(SolveLimbTest, NothingIsWrittenUntilChannelsAndLengthsAreBound) {
    instance.angleEnvelopes.clear();
    solveLimb(hostServices.channels, hostServices.envelopes, instance, 0.0, Vec3d{1, 0, 0});
    instance = host.boundInstance();
    instance.boneLengths = {1.0};
    solveLimb(hostServices.channels, hostServices.envelopes, instance, 0.0, Vec3d{1, 0, 0});
    EXPECT_TRUE(host.keyWrites.empty());
}

TEST_F(SolveLimbTest, EnvelopesThatAreNoneArePassedOver) {
    instance.angleEnvelopes[1] = nullptr;
    instance.offsetEnvelopes[2] = nullptr;
    solveLimb(hostServices.channels, hostServices.envelopes, instance, 0.0, Vec3d{1, 0, 0});
    ASSERT_EQ(host.keyWrites.size(), 2u);
    EXPECT_EQ(host.keyWrites[0].envelope, host.angleArm1);
    EXPECT_EQ(host.keyWrites[1].envelope, host.zPosArm2);
}

TEST_F(SolveLimbTest, SolvingAgainAtTheSameTimeReplacesTheKeys) {
    solve(1.0, 0.75);
    solve(3.0, 0.75);
    for (HostEnvelope envelope : {host.angleArm1, host.angleArm2, host.zPosArm2, host.zPosArm3}) {
        EXPECT_EQ(host.envelope(envelope).keys.size(), 1u);
    }
    EXPECT_EQ(*host.keyAt(host.zPosArm2, 0.75), static_cast<double>(0.4004f));
}

// The lists pair up by index and are written pair by pair, angle before offset, each up to its
// own length and at most three: a bound rig's lists of three, shorter and longer lists, and the
// slots that are none for a bound rig holding an envelope (which then takes a key of 0).
TEST_F(SolveLimbTest, ListsOfEveryLengthAreWrittenPairByPairInOrder) {
    const HostEnvelope a1 = host.angleArm1, a2 = host.angleArm2, z2 = host.zPosArm2, z3 = host.zPosArm3;
    instance.boneLengths = {1.0, 1.0};
    const LimbKeys keys = solve(2.5);  // lengthening and softly bent: no key is 0
    ASSERT_NE(keys.offset2, 0.0);
    ASSERT_NE(keys.angle2, 0.0);
    struct Layout {
        std::vector<HostEnvelope> angles, offsets;
        std::vector<std::pair<HostEnvelope, double>> written;
    };
    const Layout layouts[] = {
        {{a1, a2, nullptr},
         {nullptr, z2, z3},
         {{a1, keys.angle1}, {a2, keys.angle2}, {z2, keys.offset2}, {z3, keys.offset3}}},
        {{a1, a2}, {nullptr, z2, z3}, {{a1, keys.angle1}, {a2, keys.angle2}, {z2, keys.offset2}, {z3, keys.offset3}}},
        {{a1, a2, nullptr}, {nullptr, z2}, {{a1, keys.angle1}, {a2, keys.angle2}, {z2, keys.offset2}}},
        {{a1}, {z2}, {{a1, keys.angle1}, {z2, 0.0}}},
        {{a1, a2, z3},
         {a2, z2, z3},
         {{a1, keys.angle1}, {a2, 0.0}, {a2, keys.angle2}, {z2, keys.offset2}, {z3, 0.0}, {z3, keys.offset3}}},
        {{a1, a2, nullptr, z3},
         {nullptr, z2, z3, a1},
         {{a1, keys.angle1}, {a2, keys.angle2}, {z2, keys.offset2}, {z3, keys.offset3}}},
    };
    for (const Layout& layout : layouts) {
        instance.angleEnvelopes = layout.angles;
        instance.offsetEnvelopes = layout.offsets;
        host.keyWrites.clear();
        solve(2.5, 0.5);
        ASSERT_EQ(host.keyWrites.size(), layout.written.size()) << layout.angles.size() << " " << layout.offsets.size();
        for (std::size_t i = 0; i < layout.written.size(); ++i) {
            EXPECT_EQ(host.keyWrites[i].envelope, layout.written[i].first) << "write " << i;
            EXPECT_EQ(host.keyWrites[i].value, layout.written[i].second) << "write " << i;
            EXPECT_EQ(host.keyWrites[i].time, 0.5) << "write " << i;
        }
    }
}

}  // namespace
}  // namespace qm::test
