// Item matrices composed from the parameters the host's item service reports.
#include "math/item_transforms.h"

namespace qm {
namespace {

// The parameter's triple at time; zeros for whatever the host does not fill, and when there is
// no item service to ask.
Vec3d queryParam(const HostItemInfo* items, HostItem item, int32_t code, double time) noexcept
{
    double out[3] = {0.0, 0.0, 0.0};
    if (items != nullptr && items->param != nullptr) {
        items->param(item, code, time, out);
    }
    return Vec3d{out[0], out[1], out[2]};
}

HostItem parentOf(const HostItemInfo* items, HostItem item) noexcept
{
    return (items != nullptr && items->parent != nullptr) ? items->parent(item) : nullptr;
}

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

Mat4 itemLocalMatrix(const HostItemInfo* items, HostItem item, double time) noexcept
{
    const Vec3d rotation = queryParam(items, item, HOST_PARAM_ROTATION, time);
    const Vec3d position = queryParam(items, item, HOST_PARAM_POSITION, time);
    const Vec3d scale = queryParam(items, item, HOST_PARAM_SCALING, time);
    const Vec3d pivot = queryParam(items, item, HOST_PARAM_PIVOT, time);
    const Vec3d pivotRotation = queryParam(items, item, HOST_PARAM_PIVOT_ROTATION, time);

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
    const Vec3d angles = queryParam(items, item, HOST_PARAM_PIVOT_ROTATION, time);
    return fromEuler(angles.x, angles.y, angles.z);
}

Mat4 chainWorldMatrix(const HostItemInfo* items, HostItem start, HostItem stop, double time,
                      bool withPivotRotation) noexcept
{
    Mat4 world = identity();
    for (HostItem p = start; p != stop && p != nullptr; p = parentOf(items, p)) {
        world = multiply(world, itemLocalMatrix(items, p, time));
    }
    if (withPivotRotation) {
        world = multiply(pivotRotationMatrix(items, start, time), world);
    }
    return world;
}

}  // namespace qm
