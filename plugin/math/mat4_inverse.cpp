// Matrix inversion through the adjugate, which is formed in single precision.
#include "math/mat4.h"

namespace qm {
namespace {

// Adjugate entry [r][c] is the signed 3x3 determinant of the matrix without row c and column r:
//   e00 * (e11 e22 - e12 e21) - e01 * (e10 e22 - e12 e20) + e02 * (e10 e21 - e11 e20)
// over the three rows that remain (e0, e1, e2, top to bottom) and the three columns that remain.
// Every product of two entries is rounded to single before the differences are taken. The 2x2
// minors of the lower two remaining rows come from only three row pairs, (2, 3), (1, 3) and
// (1, 2), so each of their 18 minors is formed once and shared by the entries that use it.
struct RowPairMinors {
    float m01, m02, m03, m12, m13, m23;  // columns (j, k): m[a][j] m[b][k] - m[a][k] m[b][j]
};

RowPairMinors rowPairMinors(const float* a, const float* b) noexcept {
    RowPairMinors p;
    p.m01 = a[0] * b[1] - a[1] * b[0];
    p.m02 = a[0] * b[2] - a[2] * b[0];
    p.m03 = a[0] * b[3] - a[3] * b[0];
    p.m12 = a[1] * b[2] - a[2] * b[1];
    p.m13 = a[1] * b[3] - a[3] * b[1];
    p.m23 = a[2] * b[3] - a[3] * b[2];
    return p;
}

// The 3x3 determinant over the top row e and the minors of the two rows below it, without column
// skip; the columns that remain are i < j < k.
float cofactor(const float* e, const RowPairMinors& p, int skip) noexcept {
    float t0 = 0.0f;
    float t1 = 0.0f;
    float t2 = 0.0f;
    switch (skip) {
        case 0:  // columns 1, 2, 3
            t0 = e[1] * p.m23;
            t1 = e[2] * p.m13;
            t2 = e[3] * p.m12;
            break;
        case 1:  // columns 0, 2, 3
            t0 = e[0] * p.m23;
            t1 = e[2] * p.m03;
            t2 = e[3] * p.m02;
            break;
        case 2:  // columns 0, 1, 3
            t0 = e[0] * p.m13;
            t1 = e[1] * p.m03;
            t2 = e[3] * p.m01;
            break;
        default:  // columns 0, 1, 2
            t0 = e[0] * p.m12;
            t1 = e[1] * p.m02;
            t2 = e[2] * p.m01;
            break;
    }
    return t0 - t1 + t2;
}

}  // namespace

void invert(Mat4& matrix) noexcept {
    const double d = determinant(matrix);
    if (d == 0.0) {
        return;
    }
    const auto& m = matrix.m;
    // Without row c the remaining rows are, top to bottom: c = 0: 1, 2, 3; c = 1: 0, 2, 3;
    // c = 2: 0, 1, 3; c = 3: 0, 1, 2.
    const RowPairMinors rows23 = rowPairMinors(m[2], m[3]);
    const RowPairMinors rows13 = rowPairMinors(m[1], m[3]);
    const RowPairMinors rows12 = rowPairMinors(m[1], m[2]);
    const float* const top[4] = {m[1], m[0], m[0], m[0]};
    const RowPairMinors* const below[4] = {&rows23, &rows23, &rows13, &rows12};

    // Entry by entry, each rounded to single and then times 1/d (scale), in place: the minors
    // were all taken before the first entry is stored.
    const double q = 1.0 / d;
    Mat4 inverse;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float minor = cofactor(top[c], *below[c], r);
            const float entry = ((r + c) % 2 == 0) ? minor : -minor;
            inverse.m[r][c] = static_cast<float>(static_cast<double>(entry) * q);
        }
    }
    matrix = inverse;
}

}  // namespace qm
