// The triangle solve checked by where two bones at the angles end, not by the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "solver/triangle_angles.h"

namespace qm::test {
namespace {

constexpr double pi = std::numbers::pi;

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
        ASSERT_GE(angles.a0, -pi);
        ASSERT_LE(angles.a0, 0.0);
        ASSERT_GE(angles.a1, 0.0);
        ASSERT_LE(angles.a1, pi);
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
        {"equilateral", 1, 1, 1, -pi / 3, 2 * pi / 3},
        {"right angle at the joint", std::sqrt(2.0), 1, 1, -pi / 4, pi / 2},
        {"out of reach", 3, 1, 1, 0, 0},
        {"exactly straight", 2, 1, 1, 0, 0},
        {"zero distance, equal bones", 0, 1, 1, -pi / 2, pi},
        {"zero distance, longer second bone", 0, 1, 2, -pi, pi},
        {"zero distance, longer first bone", 0, 2, 1, 0, pi},
        // A zero-length bone: the stand-in divisor puts both cosines at 0.
        {"zero first bone", 1, 0, 1, -pi / 2, pi / 2},
        // 2ab = 8e-16 is below 1e-15: the cosine is -4e-16 / 1e-6, nearly 0, not -0.5.
        {"tiny sides below the divisor bound", 2e-8, 2e-8, 2e-8, -pi / 2, pi / 2},
        // 2ab = 1.058e-15 is not: the tiny equilateral triangle keeps its angles.
        {"tiny sides above the divisor bound", 2.3e-8, 2.3e-8, 2.3e-8, -pi / 3, 2 * pi / 3},
    };
    for (const auto& c : cases) {
        const TriangleAngles angles = lawOfCosinesAngles(c.a, c.b, c.c);
        EXPECT_NEAR(angles.a0, c.a0, 1e-9) << c.what;
        EXPECT_NEAR(angles.a1, c.a1, 1e-9) << c.what;
    }
}

TEST(SoftStretchFalloff, PeaksAtTheStraightLimbAndCrossesZeroAtLn5OverPi) {
    const double crossing = std::log(5.0) / pi;  // about 0.5123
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
