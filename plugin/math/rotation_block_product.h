// The rotation block of a times a matrix whose last row meets only zeros of a's column 3: each
// entry a sum of three products begun at +0, one rounding to single precision.
#pragma once

#include "math/mat4.h"

namespace qm {

// Into result, row 3 and column 3 the identity's; result may be a itself, as each row of a is
// read before the same row of result is written.
inline void rotationBlockProduct(const Mat4& a, const double b[3][3], Mat4& result) noexcept {
    for (int i = 0; i < 3; ++i) {
        const double a0 = a.m[i][0];
        const double a1 = a.m[i][1];
        const double a2 = a.m[i][2];
        float* const row = result.m[i];
        for (int j = 0; j < 3; ++j)
            row[j] = static_cast<float>(0.0 + a0 * b[0][j] + a1 * b[1][j] + a2 * b[2][j]);
        row[3] = 0.0f;
    }
    float* const last = result.m[3];
    last[0] = 0.0f;
    last[1] = 0.0f;
    last[2] = 0.0f;
    last[3] = 1.0f;
}

inline Mat4 rotationBlockProduct(const Mat4& a, const double b[3][3]) noexcept {
    Mat4 result;
    rotationBlockProduct(a, b, result);
    return result;
}

}  // namespace qm
