// Item matrices composed from the parameters the host's item service reports.
#include "math/item_transforms.h"

#include <array>

#include "services/service_calls.h"

namespace qm {
namespace {

Mat4 translation(const Vec3d& offset) noexcept
{
    Mat4 result = identity();
    result.m[3][0] = static_cast<float>(offset.x);
    result.m[3][1] = static_cast<float>(offset.y);
    result.m[3][2] = static_cast<float>(offset.z);
    return result;
}

Mat4 scaling(const Vec3d& factors) noexcept
{
    Mat4 result = identity();
    result.m[0][0] = static_cast<float>(factors.x);
    result.m[1][1] = static_cast<float>(factors.y);
    result.m[2][2] = static_cast<float>(factors.z);
    return result;
}

}  // namespace

Vec3d itemParameter(const HostItemInfo* items, HostItem item, std::int32_t code, double time) noexcept
{
    const std::array<double, 3> values = queryParam(items, item, code, time);
    return Vec3d{values[0], values[1], values[2]};
}

Mat4 itemLocalMatrix(const HostItemInfo* items, HostItem item, double time) noexcept
{
    const Vec3d rotation = itemParameter(items, item, HOST_PARAM_ROTATION, time);
    const Vec3d position = itemParameter(items, item, HOST_PARAM_POSITION, time);
    const Vec3d scale = itemParameter(items, item, HOST_PARAM_SCALING, time);
    const Vec3d pivot = itemParameter(items, item, HOST_PARAM_PIVOT, time);
    const Vec3d pivotRotation = itemParameter(items, item, HOST_PARAM_PIVOT_ROTATION, time);

    const Mat4 factors[5] = {
        translation(position),
        fromEuler(pivotRotation.x, pivotRotation.y, pivotRotation.z),
        fromEuler(rotation.x, rotation.y, rotation.z),
        scaling(scale),
        translation(Vec3d{-pivot.x, -pivot.y, -pivot.z}),
    };
    // Each factor goes on the left, so the result is P * S * R * Rp * T.
    Mat4 local = identity();
    for (const Mat4& factor : factors) {
        local = multiply(factor, local);
    }
    return local;
}

Mat4 pivotRotationMatrix(const HostItemInfo* items, HostItem item, double time) noexcept
{
    const Vec3d angles = itemParameter(items, item, HOST_PARAM_PIVOT_ROTATION, time);
    return fromEuler(angles.x, angles.y, angles.z);
}

Mat4 chainWorldMatrix(const HostItemInfo* items, HostItem start, HostItem stop, double time,
                      bool withPivotRotation) noexcept
{
    Mat4 world = identity();
    for (HostItem p = start; p != stop && p != nullptr; p = queryParent(items, p)) {
        world = multiply(world, itemLocalMatrix(items, p, time));
    }
    if (withPivotRotation) {
        world = multiply(pivotRotationMatrix(items, start, time), world);
    }
    return world;
}

}  // namespace qm
