// Matrix construction, scaling, products, determinants and inverses against Eigen.
#include <gtest/gtest.h>

#include <Eigen/LU>
#include <cfloat>
#include <cmath>
#include <limits>

#include "eigen_reference.h"
#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm::test {
namespace {

// Fills all sixteen entries, column 3 included, so the result is in general no affine transform.
// Entries are rounded to single here, and the tests derive their references from the stored
// matrix, so this rounding never counts as an error of the operation under test.
Mat4 randomMatrix(RandomSource& random, double range) {
    Mat4 m{};
    for (auto& row : m.m) {
        for (float& entry : row) {
            entry = static_cast<float>(random.uniform(-range, range));
        }
    }
    return m;
}

// A rotation, a positive scale per axis and a translation: the kind of matrix the solver inverts.
Mat4 randomAffine(RandomSource& random) {
    // Composed in column-vector form, where the right-hand factor acts first: scale, then
    // rotation, then translation.
    Eigen::Matrix4d column = Eigen::Matrix4d::Identity();
    const Eigen::Vector3d scales = random.vector(0.3, 3.0);
    column.topLeftCorner<3, 3>() =
        hostRotation(random.uniform(-kPi, kPi), random.uniform(-kPi, kPi), random.uniform(-kPi, kPi)) *
        scales.asDiagonal();
    column.topRightCorner<3, 1>() = random.vector(-5.0, 5.0);
    // Mat4 works on row vectors with the translation in row 3, hence the transpose of the
    // column-vector form.
    return fromEigen(column.transpose());
}

// Half a single-precision step at the magnitude of value: the most one rounding may move it.
double halfFloatStep(double value) {
    // Taking the absolute value first makes the step towards infinity lead away from zero for
    // negative values too. For 1.0 the next float is 1 + 2^-23, so the result is 2^-24, about
    // 6e-8.
    const float f = static_cast<float>(std::fabs(value));
    return 0.5 * (std::nextafter(f, std::numeric_limits<float>::infinity()) - f);
}

TEST(Mat4Construction, IdentityAndSetValuesRowByRow) {
    const Mat4 one = identity();
    float values[16];
    for (int i = 0; i < 16; ++i) {
        // Sixteen distinct, nonzero values, so a transposed or skipped entry shows up: row 1,
        // column 2 must hold 4 * 1 + 2 + 0.5 = 6.5.
        values[i] = static_cast<float>(i) + 0.5f;
    }
    const Mat4 set = matrixFromRows(values);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(one.m[r][c], r == c ? 1.0f : 0.0f);
            EXPECT_EQ(set.m[r][c], static_cast<float>(4 * r + c) + 0.5f);
        }
    }
}

TEST(Mat4Scale, EveryEntryIncludingColumnThreeRoundedOnce) {
    RandomSource random(11);
    for (int i = 0; i < kRandomCases; ++i) {
        Mat4 m = randomMatrix(random, 10.0);
        const double s = random.uniform(-5.0, 5.0);
        // Has to be computed before the call, because scale overwrites m.
        const Eigen::Matrix4d expected = asEigen(m) * s;
        Mat4& result = scale(m, s);
        ASSERT_EQ(&result, &m);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Exact equality holds only if the product is formed in double and rounded once;
                // rounding s to single first would change the last bit of some entries.
                ASSERT_EQ(m.m[r][c], static_cast<float>(expected(r, c))) << "case " << i;
            }
        }
    }
}

TEST(Mat4Multiply, MatchesEigenWithinOneRounding) {
    RandomSource random(12);
    for (int i = 0; i < kRandomCases; ++i) {
        const Mat4 a = randomMatrix(random, 10.0);
        const Mat4 b = randomMatrix(random, 10.0);
        const Eigen::Matrix4d expected = asEigen(a) * asEigen(b);
        // The sum of the absolute products behind each entry. Where the terms cancel, the entry is
        // small but its double rounding error still follows the size of the terms, so the bound
        // cannot rest on the entry alone.
        const Eigen::Matrix4d magnitude = asEigen(a).cwiseAbs() * asEigen(b).cwiseAbs();
        const Mat4 product = multiply(a, b);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // One rounding to single plus a small allowance for the double sums. With entries
                // up to 10 the magnitude is at most 4 * 100 = 400, which makes the allowance at
                // most about 7e-13.
                const double bound = halfFloatStep(expected(r, c)) + 8 * DBL_EPSILON * magnitude(r, c);
                ASSERT_LE(std::fabs(product.m[r][c] - expected(r, c)), bound) << "case " << i;
            }
        }
    }
}

TEST(Mat4Multiply, ResultMayReplaceEitherOperand) {
    RandomSource random(13);
    const Mat4 a = randomMatrix(random, 3.0);
    const Mat4 b = randomMatrix(random, 3.0);
    const Mat4 expected = multiply(a, b);
    Mat4 left = a;
    // The target is also an operand, so any entry written before the last read of it would spoil
    // later sums; the separate product above shows that as a nonzero difference.
    left = multiply(left, b);
    Mat4 right = b;
    right = multiply(a, right);
    EXPECT_EQ(maxDifference(left, expected), 0.0);
    EXPECT_EQ(maxDifference(right, expected), 0.0);
}

TEST(Mat4Multiply, TranslationThenRotationMovesFirstThenTurns) {
    RandomSource random(14);
    for (int i = 0; i < 100; ++i) {
        const Eigen::Vector3d t = random.vector(-5.0, 5.0);
        const Eigen::Vector3d p = random.vector(-5.0, 5.0);
        const Eigen::Matrix3d turn = hostRotation(random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3));
        Mat4 translationMatrix = identity();
        for (int k = 0; k < 3; ++k) {
            translationMatrix.m[3][k] = static_cast<float>(t[k]);
        }
        Eigen::Matrix4d rotationColumn = Eigen::Matrix4d::Identity();
        rotationColumn.topLeftCorner<3, 3>() = turn;
        const Mat4 rotationMatrix = fromEigen(rotationColumn.transpose());

        // With row vectors the left factor acts first, so the point is moved by t and then turned:
        // turn * (p + t), not turn * p + t.
        const Eigen::Matrix4d product = asEigen(multiply(translationMatrix, rotationMatrix));
        const Eigen::RowVector4d moved = Eigen::RowVector4d(p.x(), p.y(), p.z(), 1.0) * product;
        const Eigen::Vector3d expected = turn * (p + t);
        EXPECT_NEAR((moved.head<3>().transpose() - expected).norm(), 0.0, 1e-5);
        EXPECT_NEAR(moved[3], 1.0, 1e-12);
    }
}

TEST(Mat4Determinant, MatchesEigen) {
    RandomSource random(15);
    for (int i = 0; i < kRandomCases; ++i) {
        const Mat4 m = randomMatrix(random, 4.0);
        // The tolerance is relative for large determinants and stays near 1e-12 for those close to
        // zero, where a purely relative one would be too strict.
        const double expected = asEigen(m).determinant();
        // Both work in double from the same single-precision entries.
        ASSERT_NEAR(determinant(m), expected, 1e-12 * (1.0 + std::fabs(expected))) << "case " << i;
    }
}

TEST(Mat4Invert, WellConditionedMatricesMatchEigenAndGiveIdentity) {
    RandomSource random(16);
    int checked = 0;
    // Stops at kRandomCases accepted matrices or after four times as many attempts. The kind of
    // matrix alternates with i, the attempt, which is also the number a failure prints.
    for (int i = 0; checked < kRandomCases && i < 4 * kRandomCases; ++i) {
        const Mat4 m = (i % 2 == 0) ? randomAffine(random) : randomMatrix(random, 2.0);
        const Eigen::Matrix4d original = asEigen(m);
        const Eigen::JacobiSVD<Eigen::Matrix4d> svd(original);
        // Eigen sorts singular values in decreasing order, so this is the largest over the
        // smallest.
        const double condition = svd.singularValues()(0) / svd.singularValues()(3);
        // The negated comparison also skips a NaN condition, as 0 / 0 gives, which a plain test
        // for >= 100 would let through.
        if (!(condition < 100.0)) {
            continue;
        }
        ++checked;
        Mat4 inverse = m;
        invert(inverse);
        const Eigen::Matrix4d expected = original.inverse();
        // Rounding errors in an inverse grow with the condition and with the size of its entries.
        // At condition 50 and a largest entry of 4 this allows 2e-6 * 50 * 5 = 5e-4.
        const double tolerance = 2e-6 * condition * (1.0 + expected.cwiseAbs().maxCoeff());
        ASSERT_LE(maxDifference(inverse, expected), tolerance) << "case " << i;
        const Eigen::Matrix4d shouldBeOne = asEigen(inverse) * original;
        // Multiplying by the original can magnify the inverse's error by the condition once more,
        // hence the square: 2e-4 at condition 10.
        ASSERT_LE((shouldBeOne - Eigen::Matrix4d::Identity()).cwiseAbs().maxCoeff(), 2e-6 * condition * condition)
            << "case " << i;
    }
    // Fails if the attempts ran out first, so rejected matrices cannot quietly thin out the test.
    EXPECT_EQ(checked, kRandomCases);
}

TEST(Mat4Invert, HandWorkedScaleAndTranslationIsExact) {
    // Scale (2, 4, 0.5) then move by (1, 2, 3): undone by moving back, then scaling by the
    // reciprocals, (-0.5, -0.5, -6) in row 3.
    const float values[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1};
    Mat4 m = matrixFromRows(values);
    invert(m);
    // The reciprocals of 2, 4 and 0.5 and their products with the translation are exact in binary,
    // which is why no tolerance is needed.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1};
    EXPECT_EQ(maxDifference(m, matrixFromRows(expected)), 0.0);
}

TEST(Mat4Invert, RotationGivesItsTranspose) {
    RandomSource random(17);
    for (int i = 0; i < 1000; ++i) {
        const Mat4 rotation =
            fromEuler(random.uniform(-kPi, kPi), random.uniform(-kPi, kPi), random.uniform(-kPi, kPi));
        Mat4 inverse = rotation;
        invert(inverse);
        // The entries of the rotation are rounded to single, so it is only nearly orthogonal and
        // its inverse only nearly the transpose.
        ASSERT_LE(maxDifference(inverse, asEigen(rotation).transpose()), 2e-6) << "case " << i;
    }
}

TEST(Mat4Invert, SingularMatricesAreLeftUnchanged) {
    Mat4 zero{};
    invert(zero);
    EXPECT_EQ(maxDifference(zero, Eigen::Matrix4d::Zero()), 0.0);

    // A zero scale component: the determinant is exactly 0.
    const float flat[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 4, 5, 6, 1};
    // Row 1 is all zeros, while the scales 1 and 3 and the translation (4, 5, 6) are not, so
    // clearing the matrix or inverting just part of it would also be noticed.
    Mat4 m = matrixFromRows(flat);
    invert(m);
    EXPECT_EQ(maxDifference(m, matrixFromRows(flat)), 0.0);
}

struct NormalizeCase {
    Vec3d input;
    Vec3d expected;
};

TEST(Vec3dNormalize, ScalesToUnitLengthAndKeepsZero) {
    const NormalizeCase cases[] = {
        {{3, 0, 4}, {0.6, 0, 0.8}},  {{0, 0, 0}, {0, 0, 0}},
        {{0, -2, 0}, {0, -1, 0}},    {{1, 1, 1}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}},
        {{1e-200, 0, 0}, {0, 0, 0}},  // the squared length underflows to exactly 0
    };
    for (const auto& c : cases) {
        // normalize works in place, so each case is copied and its input stays intact.
        Vec3d v = c.input;
        Vec3d& result = normalize(v);
        EXPECT_EQ(&result, &v);
        // A few double steps near 1. For the zero and underflow cases this rules out a division by
        // the zero length, whose infinity or NaN fails the comparison.
        EXPECT_NEAR(v.x, c.expected.x, 1e-15);
        EXPECT_NEAR(v.y, c.expected.y, 1e-15);
        EXPECT_NEAR(v.z, c.expected.z, 1e-15);
    }
}

}  // namespace
}  // namespace qm::test
