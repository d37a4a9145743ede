// Item matrices composed from the parameters the host's item service reports.
#include "math/item_transforms.h"

#include "math/euler_angles.h"
#include "math/sparse_local_matrix.h"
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
