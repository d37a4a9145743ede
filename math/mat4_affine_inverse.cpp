// invert for the matrices items are made of: column 3 is (0, 0, 0, 1), so most of the adjugate's
// terms are 0 times a finite number and can be left out without changing a bit of what remains.
#include <cmath>

#include "math/mat4.h"

namespace qm {
namespace {

// Entries up to this size keep every product of two of them, and every difference of two such
// products, finite in single precision, so that the terms left out below are exact zeros.
constexpr float largestEntry = 0x1p60f;

bool hasAffineForm(const Mat4& matrix) noexcept {
    const auto& m = matrix.m;
    if (m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f) return false;
    for (const auto& row : m) {
        // Also false for NaN.
        if (!(std::fabs(row[0]) <= largestEntry && std::fabs(row[1]) <= largestEntry &&
              std::fabs(row[2]) <= largestEntry))
            return false;
    }
    return true;
}

// a[j] b[k] - a[k] b[j], each product rounded to single, as invert forms its 2x2 minors.
float minor2(const float* a, const float* b, int j, int k) noexcept { return a[j] * b[k] - a[k] * b[j]; }

// invert's 3x3 cofactor of a top row e over the minors p_jk, q_jk, r_jk of the two rows below it:
// e_j p - e_k q + e_l r, in that order.
float cofactor3(float ej, float p, float ek, float q, float el, float r) noexcept { return ej * p - ek * q + el * r; }

}  // namespace

bool invertAffine(Mat4& matrix) noexcept {
    if (!hasAffineForm(matrix)) return false;
    const auto& m = matrix.m;
    const float* const t = m[3];
    // The minors of invert that involve column 3 are, with m[i][3] = 0 and m[3][3] = 1, a single
    // entry (m[i][j] * 1 - 0 * m[3][k]) or zero; the cofactors lose their terms with m[i][3].
    // Minors of rows (1, 2), which are also the cofactors of row 3's 3x3 determinant:
    const float s12 = minor2(m[1], m[2], 1, 2);
    const float s02 = minor2(m[1], m[2], 0, 2);
    const float s01 = minor2(m[1], m[2], 0, 1);
    // determinant: minorTop(0, 1) * m22 - minorTop(0, 2) * m21 + minorTop(1, 2) * m20, the other
    // three terms being zeros.
    auto top = [&m](int j, int k) {
        return static_cast<double>(m[0][j]) * m[1][k] - static_cast<double>(m[0][k]) * m[1][j];
    };
    const double d = top(0, 1) * static_cast<double>(m[2][2]) - top(0, 2) * static_cast<double>(m[2][1]) +
                     top(1, 2) * static_cast<double>(m[2][0]);
    if (d == 0.0) return true;
    const double q = 1.0 / d;

    // Minors of rows (2, 3) and (1, 3) over the columns 0 to 2.
    const float p01 = minor2(m[2], t, 0, 1);
    const float p02 = minor2(m[2], t, 0, 2);
    const float p12 = minor2(m[2], t, 1, 2);
    const float r01 = minor2(m[1], t, 0, 1);
    const float r02 = minor2(m[1], t, 0, 2);
    const float r12 = minor2(m[1], t, 1, 2);

    // Cofactor [r][c], its sign by (r + c), then times 1/d, as invert stores it.
    float adjugate[4][3];
    // Column 0: without row 0, top row 1 over rows (2, 3).
    adjugate[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    adjugate[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]);
    adjugate[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    adjugate[3][0] = -cofactor3(m[1][0], p12, m[1][1], p02, m[1][2], p01);
    // Column 1: without row 1, top row 0 over rows (2, 3).
    adjugate[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]);
    adjugate[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    adjugate[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]);
    adjugate[3][1] = cofactor3(m[0][0], p12, m[0][1], p02, m[0][2], p01);
    // Column 2: without row 2, top row 0 over rows (1, 3).
    adjugate[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    adjugate[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]);
    adjugate[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    adjugate[3][2] = -cofactor3(m[0][0], r12, m[0][1], r02, m[0][2], r01);
    // Column 3: without row 3, top row 0 over rows (1, 2); zero but for row 3.
    const float corner = cofactor3(m[0][0], s12, m[0][1], s02, m[0][2], s01);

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

}  // namespace qm
