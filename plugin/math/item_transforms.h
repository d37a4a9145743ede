// Item matrices composed from the parameters the host's item service reports.
#pragma once

#include "host/item_info.h"
#include "math/mat4.h"

namespace qm {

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
