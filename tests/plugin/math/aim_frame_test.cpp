// The aim frame: +Z along the aim, +Y the up hint made perpendicular to it, right-handed.
#include <gtest/gtest.h>

#include <Eigen/LU>
#include <cmath>

#include "eigen_reference.h"
#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm::test {
namespace {

Eigen::Vector3d vecToEigen(const Vec3d& v) { return {v.x, v.y, v.z}; }

Vec3d asVec(const Eigen::Vector3d& v) { return {v.x(), v.y(), v.z()}; }

// Drops column 3 and widens the floats to double, so norms and differences are taken in double
// precision.
Eigen::Vector3d row(const Mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

TEST(AimFrame, RandomAimsAgainstGramSchmidt) {
    RandomSource random(31);
    int checked = 0;
    for (int i = 0; i < kRandomCases; ++i) {
        const Eigen::Vector3d aim = random.vector(-10.0, 10.0);
        const Eigen::Vector3d hint = random.vector(-2.0, 2.0);
        // Near-parallel vectors leave almost nothing of the hint to normalize, so the tolerances
        // below could not hold. The cross product of unit vectors is the sine of their angle; a
        // zero hint stays zero under normalized() and is skipped too.
        if (aim.norm() < 1e-3 || aim.normalized().cross(hint.normalized()).norm() < 1e-3) {
            continue;
        }
        ++checked;
        // The part of the hint perpendicular to the aim, by projection rather than cross products.
        const Eigen::Vector3d forward = aim.normalized();
        // For aim (0, 0, 5) and hint (0, 3, 4), forward is (0, 0, 1), the projection (0, 0, 4) is
        // removed, and (0, 3, 0) normalizes to (0, 1, 0).
        const Eigen::Vector3d expectedUp = (hint - hint.dot(forward) * forward).normalized();

        Vec3d newUp{};
        const Vec3d aimCopy = asVec(aim);
        const Vec3d hintCopy = asVec(hint);
        const Mat4 frame = aimFrame(aimCopy, hintCopy, newUp);

        ASSERT_LE((row(frame, 2) - forward).norm(), 1e-6) << "case " << i;
        ASSERT_LE((row(frame, 1) - expectedUp).norm(), 1e-5) << "case " << i;
        // Tighter than the row checks because newUp holds doubles, while the frame's entries are
        // rounded to float.
        ASSERT_LE((vecToEigen(newUp) - expectedUp).norm(), 1e-9) << "case " << i;
        const Eigen::Matrix3d rows = asEigen(frame).topLeftCorner<3, 3>();
        ASSERT_LE((rows * rows.transpose() - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff(), 1e-6);
        // Orthonormal rows alone would also admit a mirrored frame with determinant -1.
        ASSERT_NEAR(rows.determinant(), 1.0, 1e-6) << "case " << i;
        // The stored up vector is the frame's row 1 before rounding.
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(frame.m[1][k], static_cast<float>(vecToEigen(newUp)[k]));
            ASSERT_EQ(frame.m[k][3], 0.0f);
            ASSERT_EQ(frame.m[3][k], 0.0f);
        }
        ASSERT_EQ(frame.m[3][3], 1.0f);
    }
    // Keeps the skip above from emptying the test: more than 9000 of the 10000 cases must reach
    // the assertions.
    EXPECT_GT(checked, kRandomCases * 9 / 10);
}

TEST(AimFrame, AimAlongZWithUpYIsTheIdentity) {
    Vec3d newUp{};
    const Mat4 frame = aimFrame({0, 0, 5}, {0, 1, 0}, newUp);
    EXPECT_EQ(maxDifference(frame, identity()), 0.0);
    EXPECT_EQ(newUp.x, 0.0);
    EXPECT_EQ(newUp.y, 1.0);
    EXPECT_EQ(newUp.z, 0.0);
}

struct DegenerateAim {
    const char* what;
    Vec3d aim;
    Vec3d hint;
    // Expected row 2: the normalized aim even where no up axis exists, or zero for a zero aim.
    Eigen::Vector3d row2;
};

TEST(AimFrame, DegenerateAimsGiveZeroAxes) {
    const DegenerateAim cases[] = {
        {"aim along the hint", {0, 5, 0}, {0, 1, 0}, {0, 1, 0}},
        {"aim against the hint", {0, -2, 0}, {0, 1, 0}, {0, -1, 0}},
        {"zero aim", {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        {"zero hint", {1, 2, 2}, {0, 0, 0}, {1.0 / 3, 2.0 / 3, 2.0 / 3}},
    };
    for (const auto& c : cases) {
        // Nonzero start values show that aimFrame overwrites newUp in the degenerate cases too.
        Vec3d newUp{9, 9, 9};
        const Mat4 frame = aimFrame(c.aim, c.hint, newUp);
        EXPECT_EQ(row(frame, 0).norm(), 0.0) << c.what;
        EXPECT_EQ(row(frame, 1).norm(), 0.0) << c.what;
        // Thirds are inexact in float, so row 2 gets a tolerance where the zero rows are compared
        // exactly.
        EXPECT_LE((row(frame, 2) - c.row2).norm(), 1e-7) << c.what;
        EXPECT_EQ(vecToEigen(newUp).norm(), 0.0) << c.what;
    }
}

}  // namespace
}  // namespace qm::test
