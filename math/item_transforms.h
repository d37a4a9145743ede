// Item matrices composed from the parameters the host's item service reports.
#pragma once

#include <array>
#include <cstdint>

#include "host/item_info.h"
#include "math/mat4.h"
#include "math/vector_ops.h"
#include "services/service_calls.h"

namespace qm {

// The item's parameter (HOST_PARAM_*) at time; zeros for whatever the host does not fill.
inline Vec3d itemParameter(const HostItemInfo* items, HostItem item, std::int32_t code, double time) noexcept {
    const std::array<double, 3> values = queryParam(items, item, code, time);
    return Vec3d{values[0], values[1], values[2]};
}
// The item's own coordinates to its parent's: P * S * R * Rp * T.
Mat4 itemLocalMatrix(const HostItemInfo* items, HostItem item, double time) noexcept;
// The item's pivot rotation alone.
Mat4 pivotRotationMatrix(const HostItemInfo* items, HostItem item, double time) noexcept;
// Whether a chain's matrix begins with its start item's pivot rotation.
enum class StartPivotRotation { excluded, included };
// Local matrices from start up to, not including, stop (or the top); with the start item's pivot
// rotation first when it is included.
Mat4 chainWorldMatrix(const HostItemInfo* items, HostItem start, HostItem stop, double time,
                      StartPivotRotation pivotRotation) noexcept;

}  // namespace qm
