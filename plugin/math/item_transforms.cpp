// Item matrices composed from the parameters the host's item service reports.
#include "math/item_transforms.h"

#include "math/euler_angles.h"
#include "math/sparse_local_matrix.h"
#include "services/service_calls.h"

namespace qm {
namespace {

Mat4 translation(const ItemTriple& offset) noexcept {
    Mat4 result = identity();
    result.m[3][0] = static_cast<float>(offset[0]);
    result.m[3][1] = static_cast<float>(offset[1]);
    result.m[3][2] = static_cast<float>(offset[2]);
    return result;
}

Mat4 scaling(const ItemTriple& factors) noexcept {
    Mat4 result = identity();
    result.m[0][0] = static_cast<float>(factors[0]);
    result.m[1][1] = static_cast<float>(factors[1]);
    result.m[2][2] = static_cast<float>(factors[2]);
    return result;
}

// How localMatrix made its matrix. Both sparse forms are finite with no zero of negative sign
// outside row 3; the rotation over a position has none in row 3 either (its row is the position
// + 0), while a sum of the sparse products there too small for a float may round to -0.
enum class LocalForm { general, sparse, rotationOverPosition };

// itemLocalMatrix into local.
LocalForm localMatrix(const HostItemInfo* items, HostItem item, double time, Mat4& local) noexcept {
    // Each triple where the host fills it, not copied from there into another.
    const ItemTriple rotation = queryParam(items, item, HOST_PARAM_ROTATION, time);
    const ItemTriple position = queryParam(items, item, HOST_PARAM_POSITION, time);
    const ItemTriple scale = queryParam(items, item, HOST_PARAM_SCALING, time);
    const ItemTriple pivot = queryParam(items, item, HOST_PARAM_PIVOT, time);
    const ItemTriple pivotRotation = queryParam(items, item, HOST_PARAM_PIVOT_ROTATION, time);

    if (rotationOverPosition(rotation, position, scale, pivot, pivotRotation, local))
        return LocalForm::rotationOverPosition;
    const double probe = finiteProbe(rotation) + finiteProbe(position) + finiteProbe(scale) + finiteProbe(pivot) +
                         finiteProbe(pivotRotation);
    if (probe == 0.0 && sparseLocalMatrix(rotation, position, scale, pivot, pivotRotation, local))
        return LocalForm::sparse;
    const Mat4 factors[5] = {
        translation(position),
        fromEuler(pivotRotation[0], pivotRotation[1], pivotRotation[2]),
        fromEuler(rotation[0], rotation[1], rotation[2]),
        scaling(scale),
        translation(ItemTriple{-pivot[0], -pivot[1], -pivot[2]}),
    };
    // Each factor goes on the left, so the result is P * S * R * Rp * T.
    local = identity();
    for (const Mat4& factor : factors) {
        local = multiply(factor, local);
    }
    return LocalForm::general;
}

}  // namespace

Mat4 itemLocalMatrix(const HostItemInfo* items, HostItem item, double time) noexcept {
    Mat4 local;
    localMatrix(items, item, time, local);
    return local;
}

Mat4 pivotRotationMatrix(const HostItemInfo* items, HostItem item, double time) noexcept {
    const ItemTriple angles = queryParam(items, item, HOST_PARAM_PIVOT_ROTATION, time);
    return fromEuler(angles[0], angles[1], angles[2]);
}

Mat4 chainWorldMatrix(const HostItemInfo* items, HostItem start, HostItem stop, double time,
                      StartPivotRotation pivotRotation) noexcept {
    // The first local matrix is made where the chain's is kept: the identity times it.
    Mat4 world;
    if (start != stop && start != nullptr) {
        switch (localMatrix(items, start, time, world)) {
            case LocalForm::rotationOverPosition:
                break;  // finite, no -0: the product with the identity is the matrix itself
            case LocalForm::sparse:
                for (float& e : world.m[3])
                    e += 0.0f;  // finite, -0 only in row 3, which the product makes +0
                break;
            case LocalForm::general:
                world = multiply(identity(), world);
                break;
        }
        for (HostItem p = queryParent(items, start); p != stop && p != nullptr; p = queryParent(items, p)) {
            Mat4 local;
            localMatrix(items, p, time, local);
            world = multiply(world, local);
        }
    } else {
        world = identity();
    }
    if (pivotRotation == StartPivotRotation::included) {
        world = multiply(pivotRotationMatrix(items, start, time), world);
    }
    return world;
}

}  // namespace qm
