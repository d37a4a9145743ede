// The shortcuts to an item's local matrix P * S * R * Rp * T that leave out the factors' fixed
// zeros and ones. Each gives the bits of the five general products where it answers true, and
// leaves them to the caller otherwise.
#pragma once

#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm {

// x - x is 0 for a finite x and NaN otherwise, so a sum of such differences is 0 exactly when
// every value is finite: one test, without a branch per value.
inline double finiteProbe(const Vec3d& v) noexcept { return (v.x - v.x) + (v.y - v.y) + (v.z - v.z); }

// For finite parameters: the matrix from the factors' entries that are not fixed at 0 or 1.
// False when the result is not finite.
bool sparseLocalMatrix(const Vec3d& rotation, const Vec3d& position, const Vec3d& scale, const Vec3d& pivot,
                       const Vec3d& pivotRotation, Mat4& local) noexcept;

// For an item without scale, pivot or pivot rotation: its rotation over its position. False for
// any other item or a result that is not finite.
bool rotationOverPosition(const Vec3d& rotation, const Vec3d& position, const Vec3d& scale, const Vec3d& pivot,
                          const Vec3d& pivotRotation, Mat4& local) noexcept;

}  // namespace qm
