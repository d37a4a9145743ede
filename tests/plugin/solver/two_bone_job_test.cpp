// The two-bone job on plain numbers: the region of every kind of reach, its angles against the
// isosceles triangle they describe, its offsets against the chain's lengthening, and the limits
// against the regions the job reports on either side of them; its triangle checked by where two
// bones at the angles end, not by the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "solver/two_bone_job.h"

namespace qm::test {
namespace {

constexpr double kPi = std::numbers::pi;

// Equal bones of side b reaching r: the upper bone leaves the reach at acos(r / 2b), and the
// middle bone turns from the upper one by twice that.
void expectIsoscelesAngles(const TwoBoneOutput& out, double r, double b) {
    const double atRoot = std::acos(r / (2.0 * b));
    EXPECT_NEAR(out.upperAngle, -atRoot, 1e-12);
    EXPECT_NEAR(out.middleAngle, 2.0 * atRoot, 1e-12);
}

// exp(-pi |excess|) - 0.2, written out.
double falloff(double excess) { return std::exp(-kPi * std::fabs(excess)) - 0.2; }

TEST(TwoBoneJob, EachRegionBendsAndLengthensAsWorkedByHand) {
    // Bones of 0.5 (rest chain 1), Stretch 1, autoStretch 0.001: lengthening begins at 1.001,
    // the soft region ends 0.3 beyond it, the cap 0.4 x 1.001 beyond it.
    struct Case {
        const char* what;
        double reach;
        TwoBoneRegion region;
        double offset;  // both bones
    };
    const Case cases[] = {
        {"well within: bent", 0.5, TwoBoneRegion::bent, 0.0},
        // 0.28 beyond: soft under the share 0.3 of the rest chain, stretching under 0.25.
        {"0.28 beyond the chain: soft", 1.281, TwoBoneRegion::soft, 0.0005 + 0.14},
        {"0.35 beyond: stretching straight", 1.351, TwoBoneRegion::stretching, 0.0005 + 0.175},
        {"0.5 beyond: capped", 1.501, TwoBoneRegion::capped, 0.2002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TwoBoneOutput out = solveTwoBone({c.reach, 0.5, 0.5, 1.0, 0.001, 0.4});
        EXPECT_EQ(out.region, c.region);
        EXPECT_NEAR(out.middleOffset, c.offset, 1e-12);
        EXPECT_NEAR(out.endOffset, c.offset, 1e-12);
    }
}

TEST(TwoBoneJob, TheSoftRegionBendsTheLengthenedBonesTowardsTheShortenedReach) {
    const double reach = 1.281;
    const double excess = reach - 1.001;
    const TwoBoneOutput out = solveTwoBone({reach, 0.5, 0.5, 1.0, 0.001, 0.4});
    ASSERT_EQ(out.region, TwoBoneRegion::soft);
    // Each bone at 1.001 x 0.5 and half the excess; the reach shortened by the falloff share.
    expectIsoscelesAngles(out, reach - falloff(excess) * 0.001 * reach, 0.5005 + excess / 2.0);
    EXPECT_GT(out.middleAngle, 0.0);
}

TEST(TwoBoneJob, WithinReachTheBendIsTheLawOfCosinesOfTheStretchedBones) {
    // Stretch 2 makes bones of 1 from rest lengths of 0.5; the reach 1 gives the equilateral
    // triangle, far from straight, so no soft term.
    const TwoBoneOutput out = solveTwoBone({1.0, 0.5, 0.5, 2.0, 0.001, 0.4});
    EXPECT_EQ(out.region, TwoBoneRegion::bent);
    EXPECT_NEAR(out.upperAngle, -kPi / 3.0, 1e-12);
    EXPECT_NEAR(out.middleAngle, 2.0 * kPi / 3.0, 1e-12);
    EXPECT_EQ(out.middleOffset, 0.5);  // (2 - 1) x 0.5
    EXPECT_EQ(out.endOffset, 0.5);
}

TEST(TwoBoneJob, AReachOfExactlyTheChainStaysBentAndDoesNotLengthen) {
    // autoStretch 0.5: the chain at Stretch + autoStretch is 1.5 + 1.5 = 3 exactly. Lengthening
    // would give each bone (1.5 - 1) x 1 = 0.5; bent, the offsets are those of Stretch, 0.
    const TwoBoneOutput out = solveTwoBone({3.0, 1.0, 1.0, 1.0, 0.5, 0.4});
    EXPECT_EQ(out.region, TwoBoneRegion::bent);
    EXPECT_EQ(out.middleOffset, 0.0);
    EXPECT_EQ(out.endOffset, 0.0);
}

TEST(TwoBoneJob, CappedBonesScaleByStretchAndShareTheMostLengthening) {
    // Bones 1 and 2, Stretch 1.5, autoStretch 0.1: the chain at 1.6 is 4.8, the most lengthening
    // 0.25 x 4.8 = 1.2, which each bone takes half of on top of its Stretch offset.
    const TwoBoneOutput out = solveTwoBone({10.0, 1.0, 2.0, 1.5, 0.1, 0.25});
    EXPECT_EQ(out.region, TwoBoneRegion::capped);
    EXPECT_EQ(out.upperAngle, 0.0);
    EXPECT_EQ(out.middleAngle, 0.0);
    EXPECT_NEAR(out.middleOffset, 0.5 + 0.6, 1e-12);
    EXPECT_NEAR(out.endOffset, 1.0 + 0.6, 1e-12);
}

// The bent pose decides "nearly straight" from the cosine alone beyond surelyNearStraightCosine;
// this C library's arccosine must agree there, clear of the tolerance band around the bend.
TEST(TwoBoneJob, BeyondTheSureCosineTheLibrarysBendIsUnderTheNearlyStraightBound) {
    double cosine = kSurelyNearStraightCosine;
    for (int step = 0; step < 1000; ++step) {
        cosine = std::nextafter(cosine, 2.0);
        ASSERT_LT(std::acos(cosine), kNearStraightBend - 1e-10) << "cosine " << cosine;
    }
    for (double c = kSurelyNearStraightCosine; c <= 1.0; c += 1.0 / 4096.0)
        ASSERT_LT(std::acos(std::nextafter(c, 2.0)), kNearStraightBend - 1e-10) << "cosine " << c;
    // The bound itself sits at the bend of 1.5 less about 1e-9.
    EXPECT_NEAR(std::acos(kSurelyNearStraightCosine), kNearStraightBend - 1e-9, 1e-11);
}

TEST(TwoBoneLimits, TheRegionChangesAtEachLimit) {
    struct Settings {
        double upper, middle, stretch, autoStretch, maxStretch;
    };
    const Settings settings[] = {
        {0.5, 0.5, 1.0, 0.001, 0.4},
        {1.0, 2.0, 1.5, 0.1, 0.25},
        {3.0, 2.5, 0.8, 0.0, 1.0},
        {1.0, 1.0, 1.0, 0.001, 0.05},  // the cap comes before the end of the soft region
    };
    for (const Settings& s : settings) {
        SCOPED_TRACE(s.upper + s.middle);
        const TwoBoneLimits limits = twoBoneLimits(s.upper + s.middle, s.stretch, s.autoStretch, s.maxStretch);
        auto regionAt = [&s](double reach) {
            return solveTwoBone({reach, s.upper, s.middle, s.stretch, s.autoStretch, s.maxStretch}).region;
        };
        const double step = 1e-9 * limits.cap;
        EXPECT_EQ(regionAt(limits.stretchStart - step), TwoBoneRegion::bent);
        EXPECT_NE(regionAt(limits.stretchStart + step), TwoBoneRegion::bent);
        if (limits.softEnd < limits.cap) {
            EXPECT_EQ(regionAt(limits.softEnd - step), TwoBoneRegion::soft);
            EXPECT_EQ(regionAt(limits.softEnd + step), TwoBoneRegion::stretching);
        }
        EXPECT_NE(regionAt(limits.cap - step), TwoBoneRegion::capped);
        EXPECT_EQ(regionAt(limits.cap + step), TwoBoneRegion::capped);
        EXPECT_EQ(limits.restReach, s.stretch * (s.upper + s.middle));
    }
}

struct Point {
    double x, y;
};

// Bone b leaves the root turned by a0 from the line to the target; bone c bends by a1 from it.
Point limbEnd(const TriangleAngles& angles, double b, double c) {
    return {b * std::cos(angles.a0) + c * std::cos(angles.a0 + angles.a1),
            b * std::sin(angles.a0) + c * std::sin(angles.a0 + angles.a1)};
}

TEST(LawOfCosinesAngles, RandomLimbsEndAtTheNearestReachablePointOnTheLine) {
    std::mt19937 engine(51);
    std::uniform_real_distribution<double> distance(0.0, 6.0);
    std::uniform_real_distribution<double> bone(0.05, 3.0);
    for (int i = 0; i < 10000; ++i) {
        const double a = distance(engine);
        const double b = bone(engine);
        const double c = bone(engine);
        const TriangleAngles angles = lawOfCosinesAngles(a, b, c);
        ASSERT_GE(angles.a0, -kPi);
        ASSERT_LE(angles.a0, 0.0);
        ASSERT_GE(angles.a1, 0.0);
        ASSERT_LE(angles.a1, kPi);
        // A target too far leaves the limb straight; one too near folds it fully.
        const double reachable = std::clamp(a, std::fabs(b - c), b + c);
        const Point end = limbEnd(angles, b, c);
        ASSERT_NEAR(end.x, reachable, 1e-7) << a << " " << b << " " << c;
        ASSERT_NEAR(end.y, 0.0, 1e-7) << a << " " << b << " " << c;
    }
}

struct TriangleCase {
    const char* what;
    double a, b, c;
    double a0, a1;
};

TEST(LawOfCosinesAngles, HandWorkedTriangles) {
    const TriangleCase cases[] = {
        {"equilateral", 1, 1, 1, -kPi / 3, 2 * kPi / 3},
        {"right angle at the joint", std::sqrt(2.0), 1, 1, -kPi / 4, kPi / 2},
        {"out of reach", 3, 1, 1, 0, 0},
        {"exactly straight", 2, 1, 1, 0, 0},
        {"zero distance, equal bones", 0, 1, 1, -kPi / 2, kPi},
        {"zero distance, longer second bone", 0, 1, 2, -kPi, kPi},
        {"zero distance, longer first bone", 0, 2, 1, 0, kPi},
        // A zero-length bone: the stand-in divisor puts both cosines at 0.
        {"zero first bone", 1, 0, 1, -kPi / 2, kPi / 2},
        // 2ab = 8e-16 is below 1e-15: the cosine is -4e-16 / 1e-6, nearly 0, not -0.5.
        {"tiny sides below the divisor bound", 2e-8, 2e-8, 2e-8, -kPi / 2, kPi / 2},
        // 2ab = 1.058e-15 is not: the tiny equilateral triangle keeps its angles.
        {"tiny sides above the divisor bound", 2.3e-8, 2.3e-8, 2.3e-8, -kPi / 3, 2 * kPi / 3},
    };
    for (const auto& c : cases) {
        const TriangleAngles angles = lawOfCosinesAngles(c.a, c.b, c.c);
        EXPECT_NEAR(angles.a0, c.a0, 1e-9) << c.what;
        EXPECT_NEAR(angles.a1, c.a1, 1e-9) << c.what;
    }
}

TEST(SoftStretchFalloff, PeaksAtTheStraightLimbAndCrossesZeroAtLn5OverPi) {
    const double crossing = std::log(5.0) / kPi;  // about 0.5123
    struct Case {
        double a, b, c, expected;
    };
    const Case cases[] = {
        {2.0, 1.0, 1.0, 0.8},
        {3.0, 1.5, 1.5, 0.8},
        {2.0 + crossing, 1.0, 1.0, 0.0},
        {2.0 - crossing, 1.0, 1.0, 0.0},
        {0.0, 1.0, 1.0, -0.19813255726829201},  // exp(-2 pi) - 0.2
        {100.0, 1.0, 1.0, -0.2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(softStretchFalloff(c.a, c.b, c.c), c.expected, 1e-12) << c.a;
    }
}

TEST(ChainLength, SumsTheScaledLengthsAndIsZeroWithoutThem) {
    EXPECT_EQ(chainLength(0.0, 0.0, 2.0), 0.0);
    EXPECT_DOUBLE_EQ(chainLength(1.0, 2.0, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(chainLength(1.0, 1.0, 1.001), 2.002);
}

}  // namespace
}  // namespace qm::test
