// Matrix inversion through the adjugate, which is formed in single precision.
#include "math/mat4.h"

namespace qm {
namespace {

// The 3x3 determinant of what remains of m without row skipRow and column skipColumn. Every
// product of two entries is rounded to single before the differences are taken.
float minorDeterminant(const Mat4& matrix, int skipRow, int skipColumn) noexcept
{
    float e[3][3];
    for (int r = 0, rr = 0; r < 4; ++r) {
        if (r == skipRow) {
            continue;
        }
        for (int c = 0, cc = 0; c < 4; ++c) {
            if (c == skipColumn) {
                continue;
            }
            e[rr][cc++] = matrix.m[r][c];
        }
        ++rr;
    }
    const float p48 = e[1][1] * e[2][2];
    const float p57 = e[1][2] * e[2][1];
    const float p38 = e[1][0] * e[2][2];
    const float p56 = e[1][2] * e[2][0];
    const float p37 = e[1][0] * e[2][1];
    const float p46 = e[1][1] * e[2][0];
    const float t0 = e[0][0] * (p48 - p57);
    const float t1 = e[0][1] * (p38 - p56);
    const float t2 = e[0][2] * (p37 - p46);
    return t0 - t1 + t2;
}

}  // namespace

void invert(Mat4& matrix) noexcept
{
    const double d = determinant(matrix);
    if (d == 0.0) {
        return;
    }
    Mat4 adjugate{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float minor = minorDeterminant(matrix, c, r);
            adjugate.m[r][c] = ((r + c) % 2 == 0) ? minor : -minor;
        }
    }
    matrix = scale(adjugate, 1.0 / d);
}

}  // namespace qm
