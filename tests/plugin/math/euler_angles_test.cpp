// Rotation matrices from heading, pitch and bank, and back, against angle-axis composition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include "eigen_reference.h"
#include "math/euler_angles.h"
#include "math/aim_frame.h"
#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm::test {
namespace {

// The largest difference between rows 0 to 2 of two matrices.
double rotationRowsDifference(const Mat4& a, const Mat4& b) {
    double worst = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            worst = std::fmax(worst, std::fabs(a.m[r][c] - b.m[r][c]));
        }
    }
    return worst;
}

Mat4 rebuilt(const Mat4& m) {
    const EulerAngles angles = toEuler(m);
    return fromEuler(angles.heading, angles.pitch, angles.bank);
}

void expectAngles(const EulerAngles& actual, double heading, double pitch, double bank, double tolerance) {
    EXPECT_NEAR(actual.heading, heading, tolerance);
    EXPECT_NEAR(actual.pitch, pitch, tolerance);
    EXPECT_NEAR(actual.bank, bank, tolerance);
}

TEST(FromEuler, MatchesAngleAxisComposition) {
    RandomSource random(21);
    for (int i = 0; i < kRandomCases; ++i) {
        const double h = random.uniform(-2 * kPi, 2 * kPi);
        const double p = random.uniform(-2 * kPi, 2 * kPi);
        const double b = random.uniform(-2 * kPi, 2 * kPi);
        const Mat4 m = fromEuler(h, p, b);
        ASSERT_LE(rotationBlockDifference(m, hostRotation(h, p, b)), 2e-7) << "case " << i;
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(m.m[k][3], 0.0f);
            ASSERT_EQ(m.m[3][k], 0.0f);
        }
        ASSERT_EQ(m.m[3][3], 1.0f);
    }
}

TEST(FromEuler, SingleAxisTurnsFollowTheHostsSenses) {
    const double a = 0.4;
    EXPECT_EQ(maxDifference(fromEuler(0, 0, 0), identity()), 0.0);

    // Heading alone: rows (cos h, 0, -sin h), (0, 1, 0), (sin h, 0, cos h); +Z turns towards +X.
    const float heading[16] = {float(std::cos(a)), 0, float(-std::sin(a)), 0, 0, 1, 0, 0,
                               float(std::sin(a)), 0, float(std::cos(a)),  0, 0, 0, 0, 1};
    EXPECT_EQ(maxDifference(fromEuler(a, 0, 0), matrixFromRows(heading)), 0.0);

    // Pitch alone turns +Z towards -Y; bank alone turns +X towards +Y.
    const Mat4 pitch = fromEuler(0, a, 0);
    EXPECT_FLOAT_EQ(pitch.m[2][1], float(-std::sin(a)));
    EXPECT_FLOAT_EQ(pitch.m[2][2], float(std::cos(a)));
    const Mat4 bank = fromEuler(0, 0, a);
    EXPECT_FLOAT_EQ(bank.m[0][0], float(std::cos(a)));
    EXPECT_FLOAT_EQ(bank.m[0][1], float(std::sin(a)));
}

TEST(ToEuler, RebuildsTheSameRotationForRandomAngles) {
    RandomSource random(22);
    for (int i = 0; i < kRandomCases; ++i) {
        const double p = random.uniform(-kPi, kPi);
        const Mat4 m = fromEuler(random.uniform(-kPi, kPi), p, random.uniform(-kPi, kPi));
        // Heading and bank come from entries of the size cos(pitch), so single-precision
        // rounding of those entries weighs more the nearer the pitch is to +-pi/2.
        const double tolerance = 1e-6 + 2e-7 / std::fabs(std::cos(p));
        ASSERT_LE(rotationRowsDifference(rebuilt(m), m), tolerance) << "case " << i;
    }
}

TEST(ToEuler, RebuildsTheSameRotationAtBothGimbalPitches) {
    RandomSource random(23);
    for (int i = 0; i < kRandomCases; ++i) {
        const double p = (i % 2 == 0) ? kPi / 2 : -kPi / 2;
        const Mat4 m = fromEuler(random.uniform(-kPi, kPi), p, random.uniform(-kPi, kPi));
        ASSERT_EQ(std::fabs(m.m[2][1]), 1.0f);
        const EulerAngles angles = toEuler(m);
        ASSERT_EQ(angles.heading, 0.0);
        ASSERT_EQ(angles.pitch, p);
        ASSERT_LE(rotationRowsDifference(rebuilt(m), m), 1e-6) << "case " << i;
    }
}

TEST(ToEuler, HeadingAndBankNearPiTakeTheSolutionBeyondTheGimbal) {
    RandomSource random(24);
    for (int i = 0; i < kRandomCases; ++i) {
        const double h = (i % 2 == 0 ? 1 : -1) * random.uniform(kEulerFlipBound + 1e-4, kPi);
        const double b = (i % 3 == 0 ? 1 : -1) * random.uniform(kEulerFlipBound + 1e-4, kPi);
        const Mat4 m = fromEuler(h, random.uniform(-1.4, 1.4), b);
        const EulerAngles angles = toEuler(m);
        ASSERT_GT(std::fabs(angles.pitch), kPi / 2) << "case " << i;
        ASSERT_LT(std::fabs(angles.heading), 0.21) << "case " << i;
        ASSERT_LT(std::fabs(angles.bank), 0.21) << "case " << i;
        ASSERT_LE(rotationRowsDifference(rebuilt(m), m), 2e-6) << "case " << i;
    }
}

TEST(ToEuler, WorkedExamples) {
    expectAngles(toEuler(fromEuler(0.3, 0.2, 0.1)), 0.3, 0.2, 0.1, 1e-6);
    expectAngles(toEuler(fromEuler(3.0, 0.2, 3.0)), 3.0 - kPi, kPi - 0.2, 3.0 - kPi, 1e-6);
    // At pitch +pi/2 only bank - heading shows; at -pi/2 only bank + heading.
    expectAngles(toEuler(fromEuler(0.5, kPi / 2, 0.7)), 0.0, kPi / 2, 0.2, 1e-6);
    expectAngles(toEuler(fromEuler(0.5, -kPi / 2, 0.7)), 0.0, -kPi / 2, 1.2, 1e-6);
}

TEST(ToEuler, PitchSineBeyondOneIsClamped) {
    struct Case {
        float m21;
        double pitch;
    };
    for (const Case c : {Case{1.5f, -kPi / 2}, Case{-1.5f, kPi / 2}, Case{1.0f, -kPi / 2}}) {
        Mat4 m = identity();
        m.m[1][1] = 0.0f;
        m.m[2][2] = 0.0f;
        m.m[2][1] = c.m21;
        const EulerAngles angles = toEuler(m);
        EXPECT_EQ(angles.pitch, c.pitch) << c.m21;
        EXPECT_EQ(angles.heading, 0.0) << c.m21;
    }
}

TEST(ToEulerFlip, BoundIsStrictOnBothAngles) {
    const double bound = kEulerFlipBound;
    const double above = std::nextafter(bound, 4.0);
    EXPECT_DOUBLE_EQ(bound, kPi - 0.2);
    EXPECT_FALSE(takesOtherEulerSolution(bound, bound));
    EXPECT_FALSE(takesOtherEulerSolution(-bound, -bound));
    EXPECT_FALSE(takesOtherEulerSolution(above, bound));
    EXPECT_FALSE(takesOtherEulerSolution(bound, -above));
    EXPECT_TRUE(takesOtherEulerSolution(above, -above));
    EXPECT_TRUE(takesOtherEulerSolution(-above, above));
}

TEST(ToEulerFlip, MatricesJustInsideTheBoundKeepTheFirstSolution) {
    // Single-precision entries cannot hit the bound exactly; just inside and just outside it.
    const double inside = kEulerFlipBound - 1e-6;
    const double outside = kEulerFlipBound + 1e-6;
    expectAngles(toEuler(fromEuler(inside, 0.0, inside)), inside, 0.0, inside, 1e-6);
    expectAngles(toEuler(fromEuler(outside, 0.0, inside)), outside, 0.0, inside, 1e-6);
    expectAngles(toEuler(fromEuler(outside, 0.0, outside)), outside - kPi, kPi, outside - kPi, 1e-6);
}

}  // namespace
}  // namespace qm::test

namespace qm::test {
namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Without the bank the heading and pitch are toEuler's to the bit, the bank is NaN exactly where
// toEuler's is, and beyond the gimbal bound (where the bank decides) it is toEuler's. Matrices
// of random angles, near both gimbal pitches and near the flip bound, with special entries.
TEST(ToEulerWithoutBank, HeadingAndPitchAreToEulersAndTheBankIsNaNWhereItsIs) {
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    std::uniform_int_distribution<int> pick(0, 19);
    const float specials[] = {0.0f,   -0.0f,         1.0f,   -1.0f,     std::numeric_limits<float>::infinity(),
                              -1e30f, std::nanf(""), 1e-40f, 1.0000001f};
    int flips = 0;
    for (int n = 0; n < 20000; ++n) {
        const int kind = pick(random);
        double heading = angle(random);
        double bank = angle(random);
        double pitch = angle(random) / 2.0;
        if (kind < 4) {  // near the flip bound
            heading =
                (heading < 0 ? -1.0 : 1.0) * (kEulerFlipBound + (kPi - kEulerFlipBound) * (kind % 2 == 0 ? 0.5 : -0.1));
            bank = (bank < 0 ? -1.0 : 1.0) * (kEulerFlipBound + 0.1);
        } else if (kind < 6) {  // at the gimbal
            pitch = (kind == 4 ? 1.0 : -1.0) * (kPi / 2 - (n % 3) * 1e-7);
        }
        Mat4 m = fromEuler(heading, pitch, bank);
        if (kind >= 16)
            m.m[pick(random) % 3][pick(random) % 3] = specials[static_cast<std::size_t>(n) % std::size(specials)];
        const EulerAngles full = toEuler(m);
        const EulerAngles part = toEulerWithoutBank(m);
        ASSERT_TRUE(sameBits(part.heading, full.heading) || (std::isnan(part.heading) && std::isnan(full.heading)))
            << "case " << n;
        ASSERT_TRUE(sameBits(part.pitch, full.pitch) || (std::isnan(part.pitch) && std::isnan(full.pitch)))
            << "case " << n;
        ASSERT_EQ(std::isnan(part.bank), std::isnan(full.bank)) << "case " << n;
        if (std::fabs(full.heading) > kEulerFlipBound || std::fabs(std::cos(full.pitch)) < 1e-6) {
            ASSERT_TRUE(sameBits(part.bank, full.bank) || (std::isnan(part.bank) && std::isnan(full.bank)))
                << "case " << n;
        }
        if (std::fabs(full.pitch) > kPi / 2) ++flips;
    }
    EXPECT_GT(flips, 100);
}

}  // namespace
}  // namespace qm::test
