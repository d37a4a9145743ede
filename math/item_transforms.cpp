// Item matrices composed from the parameters the host's item service reports.
#include "math/item_transforms.h"

#include "math/euler_angles.h"
#include "services/service_calls.h"

namespace qm {
namespace {

Mat4 translation(const Vec3d& offset) noexcept {
    Mat4 result = identity();
    result.m[3][0] = static_cast<float>(offset.x);
    result.m[3][1] = static_cast<float>(offset.y);
    result.m[3][2] = static_cast<float>(offset.z);
    return result;
}

Mat4 scaling(const Vec3d& factors) noexcept {
    Mat4 result = identity();
    result.m[0][0] = static_cast<float>(factors.x);
    result.m[1][1] = static_cast<float>(factors.y);
    result.m[2][2] = static_cast<float>(factors.z);
    return result;
}

// x - x is 0 for a finite x and NaN otherwise, so a sum of such differences is 0 exactly when
// every value is finite: one test, without a branch per value.
double finiteProbe(const Vec3d& v) noexcept { return (v.x - v.x) + (v.y - v.y) + (v.z - v.z); }

// P * S * R * Rp * T from the factors' entries that are not fixed at 0 or 1, with the sums and
// roundings of the five general products, for finite parameters. Every term left out is 0 times
// a finite number: a zero, which changes no bit of a sum begun at +0. False when the result is
// not finite.
bool sparseLocalMatrix(const Vec3d& rotation, const Vec3d& position, const Vec3d& scale, const Vec3d& pivot,
                       const Vec3d& pivotRotation, Mat4& local) noexcept {
    // T, then Rp * T: the pivot rotation's block over the translation row (0 entries +0).
    // fromEuler of three zero angles, of either sign, is an identity but for the signs of its
    // zeros, which 0.0 + takes away: the block is then the identity itself.
    const double t[3] = {0.0 + static_cast<float>(position.x), 0.0 + static_cast<float>(position.y),
                         0.0 + static_cast<float>(position.z)};
    const bool pivotTurns = pivotRotation.x != 0.0 || pivotRotation.y != 0.0 || pivotRotation.z != 0.0;
    float rpt[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    if (pivotTurns) {
        const Mat4 rp = fromEuler(pivotRotation.x, pivotRotation.y, pivotRotation.z);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                rpt[i][j] = static_cast<float>(0.0 + static_cast<double>(rp.m[i][j]));
        }
    }
    // R * (Rp * T). Without a pivot rotation each sum is 0.0 + the rotation's entry times 1, the
    // other terms being 0 times a finite entry; without a rotation, likewise the block of Rp * T.
    const bool turns = rotation.x != 0.0 || rotation.y != 0.0 || rotation.z != 0.0;
    float rrpt[3][3];
    if (!turns) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                rrpt[i][j] = rpt[i][j];
        }
    } else {
        const Mat4 r = fromEuler(rotation.x, rotation.y, rotation.z);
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
    // S * (R * Rp * T); its row 3 is still the translation. Then P's rows 0 to 2 take each entry
    // times 1: the same, but for a -0 (a product too small for a float) becoming +0. A scale of 1
    // times an entry is the entry.
    const float s[3] = {static_cast<float>(scale.x), static_cast<float>(scale.y), static_cast<float>(scale.z)};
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
    const float q[3] = {static_cast<float>(-pivot.x), static_cast<float>(-pivot.y), static_cast<float>(-pivot.z)};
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
bool rotationOverPosition(const Vec3d& rotation, const Vec3d& position, const Vec3d& scale, const Vec3d& pivot,
                          const Vec3d& pivotRotation, Mat4& local) noexcept {
    if (pivotRotation.x != 0.0 || pivotRotation.y != 0.0 || pivotRotation.z != 0.0) return false;
    if (static_cast<float>(scale.x) != 1.0f || static_cast<float>(scale.y) != 1.0f ||
        static_cast<float>(scale.z) != 1.0f)
        return false;
    if (static_cast<float>(pivot.x) != 0.0f || static_cast<float>(pivot.y) != 0.0f ||
        static_cast<float>(pivot.z) != 0.0f)
        return false;
    if (finiteProbe(rotation) != 0.0) return false;
    local = rotation.x != 0.0 || rotation.y != 0.0 || rotation.z != 0.0 ? fromEuler(rotation.x, rotation.y, rotation.z)
                                                                        : identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            local.m[i][j] += 0.0f;
    }
    local.m[3][0] = static_cast<float>(position.x) + 0.0f;
    local.m[3][1] = static_cast<float>(position.y) + 0.0f;
    local.m[3][2] = static_cast<float>(position.z) + 0.0f;
    // A position beyond the float range, or none, is left to the general products.
    return (local.m[3][0] - local.m[3][0]) + (local.m[3][1] - local.m[3][1]) + (local.m[3][2] - local.m[3][2]) == 0.0f;
}

// itemLocalMatrix; sparse tells whether it came from the factors' entries, and so is finite with
// no zero of negative sign outside row 3 (where a sum too small for a float may round to -0).
Mat4 localMatrix(const HostItemInfo* items, HostItem item, double time, bool& sparse) noexcept {
    const Vec3d rotation = itemParameter(items, item, HOST_PARAM_ROTATION, time);
    const Vec3d position = itemParameter(items, item, HOST_PARAM_POSITION, time);
    const Vec3d scale = itemParameter(items, item, HOST_PARAM_SCALING, time);
    const Vec3d pivot = itemParameter(items, item, HOST_PARAM_PIVOT, time);
    const Vec3d pivotRotation = itemParameter(items, item, HOST_PARAM_PIVOT_ROTATION, time);

    Mat4 local;
    sparse = rotationOverPosition(rotation, position, scale, pivot, pivotRotation, local);
    if (sparse) return local;
    const double probe = finiteProbe(rotation) + finiteProbe(position) + finiteProbe(scale) + finiteProbe(pivot) +
                         finiteProbe(pivotRotation);
    sparse = probe == 0.0 && sparseLocalMatrix(rotation, position, scale, pivot, pivotRotation, local);
    if (sparse) return local;
    const Mat4 factors[5] = {
        translation(position),
        fromEuler(pivotRotation.x, pivotRotation.y, pivotRotation.z),
        fromEuler(rotation.x, rotation.y, rotation.z),
        scaling(scale),
        translation(Vec3d{-pivot.x, -pivot.y, -pivot.z}),
    };
    // Each factor goes on the left, so the result is P * S * R * Rp * T.
    local = identity();
    for (const Mat4& factor : factors) {
        local = multiply(factor, local);
    }
    return local;
}

}  // namespace

Mat4 itemLocalMatrix(const HostItemInfo* items, HostItem item, double time) noexcept {
    bool sparse = false;
    return localMatrix(items, item, time, sparse);
}

Mat4 pivotRotationMatrix(const HostItemInfo* items, HostItem item, double time) noexcept {
    const Vec3d angles = itemParameter(items, item, HOST_PARAM_PIVOT_ROTATION, time);
    return fromEuler(angles.x, angles.y, angles.z);
}

Mat4 chainWorldMatrix(const HostItemInfo* items, HostItem start, HostItem stop, double time,
                      StartPivotRotation pivotRotation) noexcept {
    Mat4 world = identity();
    bool first = true;
    for (HostItem p = start; p != stop && p != nullptr; p = queryParent(items, p)) {
        bool sparse = false;
        const Mat4 local = localMatrix(items, p, time, sparse);
        if (first && sparse) {
            // The identity times a finite matrix is that matrix with +0 for -0.
            world = local;
            for (float& e : world.m[3])
                e += 0.0f;
        } else {
            world = multiply(world, local);
        }
        first = false;
    }
    if (pivotRotation == StartPivotRotation::included) {
        world = multiply(pivotRotationMatrix(items, start, time), world);
    }
    return world;
}

}  // namespace qm
