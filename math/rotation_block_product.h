// The rotation block of a times a matrix whose last row meets only zeros of a's column 3: each
// entry a sum of three products begun at +0, one rounding to single precision.
#pragma once

#include "math/mat4.h"

namespace qm {

inline Mat4 rotationBlockProduct(const Mat4& a, const double b[3][3]) noexcept {
    Mat4 result = identity();
    for (int i = 0; i < 3; ++i) {
        const double a0 = a.m[i][0];
        const double a1 = a.m[i][1];
        const double a2 = a.m[i][2];
        for (int j = 0; j < 3; ++j)
            result.m[i][j] = static_cast<float>(0.0 + a0 * b[0][j] + a1 * b[1][j] + a2 * b[2][j]);
    }
    return result;
}

}  // namespace qm
