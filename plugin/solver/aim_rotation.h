// The root item's rotation that turns its +Z towards the controller, with the carried twist.
#pragma once

#include "host/item_info.h"
#include "record/solver_instance.h"
#include "math/euler_angles.h"
#include "math/vector_ops.h"

namespace qm {

// Exactly (0, 1, 0) when the carried up vector lies within sqrt(1e-15) of it (squared distance
// below 1e-15); otherwise the carried up vector itself.
Vec3d chooseUpReference(const Vec3d& upHint) noexcept;

// The rotation, in the root item's parent space, whose +Z points along aim, twisted by the
// instance's up vector; the new up vector replaces the carried one. Returns false, leaving
// rotation and the carried up vector alone, when the aim gives no frame: zero length, along the
// up reference, or not finite, or a parent chain without numbers; then there is no direction to
// aim at, and a zero up vector kept for the next evaluation would leave every later frame zero.
// With the bank replaced, the caller takes the bank from elsewhere, and it is worked out only as
// far as the answer needs it (toEulerWithoutBank).
enum class AimedBank { kept, replaced };
bool aimRootRotation(const HostItemInfo* items, SolverInstance& instance, const Vec3d& aim, double time, AimedBank bank,
                     EulerAngles& rotation) noexcept;

}  // namespace qm
