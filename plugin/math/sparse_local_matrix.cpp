// The shortcuts to an item's local matrix that leave out the factors' fixed zeros and ones, each
// with the bits of the five general products.
#include "math/sparse_local_matrix.h"

#include "math/euler_angles.h"

namespace qm {
namespace {

// T, then Rp * T: the pivot rotation's block over the translation row (0 entries +0). fromEuler
// of three zero angles, of either sign, is an identity but for the signs of its zeros, which
// 0.0 + takes away: the block is then the identity itself.
void pivotRotationBlock(const ItemTriple& pivotRotation, bool pivotTurns, float rpt[3][3]) noexcept {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            rpt[i][j] = i == j ? 1.0f : 0.0f;
    }
    if (!pivotTurns) return;
    const Mat4 rp = fromEuler(pivotRotation[0], pivotRotation[1], pivotRotation[2]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            rpt[i][j] = static_cast<float>(0.0 + static_cast<double>(rp.m[i][j]));
    }
}

// R * (Rp * T). Without a pivot rotation each sum is 0.0 + the rotation's entry times 1, the
// other terms being 0 times a finite entry; without a rotation, likewise the block of Rp * T.
void rotationBlock(const ItemTriple& rotation, bool pivotTurns, const float rpt[3][3], float rrpt[3][3]) noexcept {
    const bool turns = rotation[0] != 0.0 || rotation[1] != 0.0 || rotation[2] != 0.0;
    if (!turns) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                rrpt[i][j] = rpt[i][j];
        }
        return;
    }
    const Mat4 r = fromEuler(rotation[0], rotation[1], rotation[2]);
    for (int i = 0; i < 3; ++i) {
        const double r0 = r.m[i][0];
        const double r1 = r.m[i][1];
        const double r2 = r.m[i][2];
        for (int j = 0; j < 3; ++j) {
            rrpt[i][j] = pivotTurns ? static_cast<float>(0.0 + r0 * rpt[0][j] + r1 * rpt[1][j] + r2 * rpt[2][j])
                                    : r.m[i][j] + 0.0f;
        }
    }
}

}  // namespace

// P * S * R * Rp * T from the factors' entries that are not fixed at 0 or 1, with the sums and
// roundings of the five general products, for finite parameters. Every term left out is 0 times
// a finite number: a zero, which changes no bit of a sum begun at +0. False when the result is
// not finite.
bool sparseLocalMatrix(const ItemTriple& rotation, const ItemTriple& position, const ItemTriple& scale,
                       const ItemTriple& pivot, const ItemTriple& pivotRotation, Mat4& local) noexcept {
    const double t[3] = {0.0 + static_cast<float>(position[0]), 0.0 + static_cast<float>(position[1]),
                         0.0 + static_cast<float>(position[2])};
    const bool pivotTurns = pivotRotation[0] != 0.0 || pivotRotation[1] != 0.0 || pivotRotation[2] != 0.0;
    float rpt[3][3];
    pivotRotationBlock(pivotRotation, pivotTurns, rpt);
    float rrpt[3][3];
    rotationBlock(rotation, pivotTurns, rpt, rrpt);
    // S * (R * Rp * T); its row 3 is still the translation. Then P's rows 0 to 2 take each entry
    // times 1: the same, but for a -0 (a product too small for a float) becoming +0. A scale of 1
    // times an entry is the entry.
    const float s[3] = {static_cast<float>(scale[0]), static_cast<float>(scale[1]), static_cast<float>(scale[2])};
    const bool unitScale = s[0] == 1.0f && s[1] == 1.0f && s[2] == 1.0f;
    float probe = 0.0f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const float e = unitScale ? rrpt[i][j] : static_cast<float>(0.0 + static_cast<double>(s[i]) * rrpt[i][j]);
            local.m[i][j] = e + 0.0f;
            probe += e - e;
        }
        local.m[i][3] = 0.0f;
    }
    // On the way a 0 may have met an infinity, which the general products make NaN.
    if (probe != 0.0f) return false;
    // P's row 3 takes the negated pivot through the rows above; without a pivot those are three
    // zero terms.
    const float q[3] = {static_cast<float>(-pivot[0]), static_cast<float>(-pivot[1]), static_cast<float>(-pivot[2])};
    const bool atPivot = q[0] == 0.0f && q[1] == 0.0f && q[2] == 0.0f;
    for (int j = 0; j < 3; ++j) {
        local.m[3][j] = atPivot
                            ? static_cast<float>(t[j])
                            : static_cast<float>(0.0 + static_cast<double>(q[0]) * local.m[0][j] +
                                                 static_cast<double>(q[1]) * local.m[1][j] +
                                                 static_cast<double>(q[2]) * local.m[2][j] + static_cast<float>(t[j]));
        probe += local.m[3][j] - local.m[3][j];
    }
    local.m[3][3] = 1.0f;
    return probe == 0.0f;
}

// The sparse matrix of an item that neither scales (a scale of 1 once in single precision) nor
// has a pivot (0 once in single precision) or a pivot rotation (three zero angles): its rotation
// over its position, each entry + 0 as the general products leave it. False for any other item
// or a result that is not finite.
bool rotationOverPosition(const ItemTriple& rotation, const ItemTriple& position, const ItemTriple& scale,
                          const ItemTriple& pivot, const ItemTriple& pivotRotation, Mat4& local) noexcept {
    if (pivotRotation[0] != 0.0 || pivotRotation[1] != 0.0 || pivotRotation[2] != 0.0) return false;
    if (static_cast<float>(scale[0]) != 1.0f || static_cast<float>(scale[1]) != 1.0f ||
        static_cast<float>(scale[2]) != 1.0f)
        return false;
    if (static_cast<float>(pivot[0]) != 0.0f || static_cast<float>(pivot[1]) != 0.0f ||
        static_cast<float>(pivot[2]) != 0.0f)
        return false;
    if (finiteProbe(rotation) != 0.0) return false;
    local = rotation[0] != 0.0 || rotation[1] != 0.0 || rotation[2] != 0.0
                ? fromEuler(rotation[0], rotation[1], rotation[2])
                : identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            local.m[i][j] += 0.0f;
    }
    local.m[3][0] = static_cast<float>(position[0]) + 0.0f;
    local.m[3][1] = static_cast<float>(position[1]) + 0.0f;
    local.m[3][2] = static_cast<float>(position[2]) + 0.0f;
    // A position beyond the float range, or none, is left to the general products.
    return (local.m[3][0] - local.m[3][0]) + (local.m[3][1] - local.m[3][1]) + (local.m[3][2] - local.m[3][2]) == 0.0f;
}

}  // namespace qm
