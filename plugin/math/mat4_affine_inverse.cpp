// invert for the matrices items are made of: column 3 is (0, 0, 0, 1), so most of the adjugate's
// terms are 0 times a finite number and can be left out without changing a bit of what remains.
#include <bit>
#include <cmath>
#include <cstdint>

#include "math/mat4.h"
#include "math/rotation_block_product.h"

namespace qm {
namespace {

// Entries up to this size keep every product of two of them, and every difference of two such
// products, finite in single precision, so that the terms left out below are exact zeros.
constexpr float kLargestEntry = 0x1p60f;

// Column 3 is (0, 0, 0, 1) and every other entry at most largest in magnitude (so not NaN).
bool hasAffineForm(const Mat4& matrix, float largest) noexcept {
    const auto& m = matrix.m;
    if (m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f) return false;
    for (const auto& row : m) {
        if (!(std::fabs(row[0]) <= largest && std::fabs(row[1]) <= largest && std::fabs(row[2]) <= largest))
            return false;
    }
    return true;
}

std::uint32_t bitsOf(float x) noexcept { return std::bit_cast<std::uint32_t>(x); }

// |m[r][c]| summed over rows 0 to 3 and columns 0 to 2.
float magnitudeSum(const Mat4& matrix) noexcept {
    const auto& m = matrix.m;
    float sum = std::fabs(m[0][0]);
    sum += std::fabs(m[0][1]);
    sum += std::fabs(m[0][2]);
    for (int r = 1; r < 4; ++r) {
        sum += std::fabs(m[r][0]);
        sum += std::fabs(m[r][1]);
        sum += std::fabs(m[r][2]);
    }
    return sum;
}

// determinant: minorTop(0, 1) * m22 - minorTop(0, 2) * m21 + minorTop(1, 2) * m20, the other three
// terms being zeros.
double affineDeterminant(const Mat4& matrix) noexcept {
    const auto& m = matrix.m;
    auto top = [&m](int j, int k) {
        return static_cast<double>(m[0][j]) * m[1][k] - static_cast<double>(m[0][k]) * m[1][j];
    };
    return top(0, 1) * static_cast<double>(m[2][2]) - top(0, 2) * static_cast<double>(m[2][1]) +
           top(1, 2) * static_cast<double>(m[2][0]);
}

// invert's cofactors [r][c] for r, c < 3, with their signs: those of the 3x3 block alone, since
// the minors with column 3 are single entries (m[i][j] * 1 - 0 * m[3][k]) and the terms with
// m[i][3] are zeros.
inline void blockAdjugate(const Mat4& matrix, float adjugate[3][3]) noexcept {
    const auto& m = matrix.m;
    // Column 0: without row 0, top row 1 over rows (2, 3).
    adjugate[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    adjugate[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]);
    adjugate[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // Column 1: without row 1, top row 0 over rows (2, 3).
    adjugate[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]);
    adjugate[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    adjugate[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]);
    // Column 2: without row 2, top row 0 over rows (1, 3).
    adjugate[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    adjugate[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]);
    adjugate[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
}

// a[j] b[k] - a[k] b[j], each product rounded to single, as invert forms its 2x2 minors.
float minor2(const float* a, const float* b, int j, int k) noexcept { return a[j] * b[k] - a[k] * b[j]; }

// invert's 3x3 cofactor of a top row e over the minors p_jk, q_jk, r_jk of the two rows below it:
// e_j p - e_k q + e_l r, in that order.
float cofactor3(float ej, float p, float ek, float q, float el, float r) noexcept { return ej * p - ek * q + el * r; }

}  // namespace

bool invertAffine(Mat4& matrix) noexcept {
    if (!hasAffineForm(matrix, kLargestEntry)) return false;
    const double d = affineDeterminant(matrix);
    if (d == 0.0) return true;
    const double q = 1.0 / d;
    const auto& m = matrix.m;
    const float* const t = m[3];
    // Row 3's cofactors: the 3x3 determinants with row 3, over the minors of rows (2, 3) and
    // (1, 3) on columns 0 to 2; the corner's over those of rows (1, 2).
    const float p01 = minor2(m[2], t, 0, 1);
    const float p02 = minor2(m[2], t, 0, 2);
    const float p12 = minor2(m[2], t, 1, 2);
    const float r01 = minor2(m[1], t, 0, 1);
    const float r02 = minor2(m[1], t, 0, 2);
    const float r12 = minor2(m[1], t, 1, 2);
    const float s01 = minor2(m[1], m[2], 0, 1);
    const float s02 = minor2(m[1], m[2], 0, 2);
    const float s12 = minor2(m[1], m[2], 1, 2);
    float adjugate[4][3];
    blockAdjugate(matrix, adjugate);
    adjugate[3][0] = -cofactor3(m[1][0], p12, m[1][1], p02, m[1][2], p01);
    adjugate[3][1] = cofactor3(m[0][0], p12, m[0][1], p02, m[0][2], p01);
    adjugate[3][2] = -cofactor3(m[0][0], r12, m[0][1], r02, m[0][2], r01);
    // Column 3 is zero but for the corner.
    const float corner = cofactor3(m[0][0], s12, m[0][1], s02, m[0][2], s01);

    // Each cofactor times 1/d, as invert stores it.
    Mat4 inverse;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            inverse.m[r][c] = static_cast<float>(static_cast<double>(adjugate[r][c]) * q);
        inverse.m[r][3] = 0.0f;
    }
    inverse.m[3][3] = static_cast<float>(static_cast<double>(corner) * q);
    matrix = inverse;
    return true;
}

bool multiplyAffineInverseBlock(Mat4& a, const Mat4& frame) noexcept {
    // Zeros of either sign in column 3 of a and of the frame, on the bits: one test for six.
    const std::uint32_t column3 = bitsOf(a.m[0][3]) | bitsOf(a.m[1][3]) | bitsOf(a.m[2][3]) | bitsOf(frame.m[0][3]) |
                                  bitsOf(frame.m[1][3]) | bitsOf(frame.m[2][3]);
    if ((column3 & 0x7fffffffu) != 0 || frame.m[3][3] != 1.0f) return false;
    // Entries of at most 2^24 make row 3's cofactors at most 6 * 2^72; with 1/d at most 2^48 the
    // inverse's row 3 is finite, and a's zeros in column 3 make its terms of the product zeros.
    // The sum of the magnitudes bounds each of them (a rounded sum of terms of one sign is at
    // least its larger term) and is no number when one of them is none.
    if (!(magnitudeSum(frame) <= 0x1p24f)) return false;
    const double d = affineDeterminant(frame);
    if (!(std::fabs(d) >= 0x1p-48)) return false;
    const double q = 1.0 / d;
    float adjugate[3][3];
    blockAdjugate(frame, adjugate);
    double inverse[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            inverse[r][c] = static_cast<float>(static_cast<double>(adjugate[r][c]) * q);
    }
    rotationBlockProduct(a, inverse, a);
    return true;
}

}  // namespace qm
