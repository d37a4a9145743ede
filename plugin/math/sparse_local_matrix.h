// The shortcuts to an item's local matrix P * S * R * Rp * T that leave out the factors' fixed
// zeros and ones. Each gives the bits of the five general products where it answers true, and
// leaves them to the caller otherwise.
#pragma once

#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm {

// x - x is 0 for a finite x and NaN otherwise, so a sum of such differences is 0 exactly when
// every value is finite: one test, without a branch per value.
inline double finiteProbe(const ItemTriple& v) noexcept { return (v[0] - v[0]) + (v[1] - v[1]) + (v[2] - v[2]); }

// For finite parameters: the matrix from the factors' entries that are not fixed at 0 or 1.
// False when the result is not finite.
bool sparseLocalMatrix(const ItemTriple& rotation, const ItemTriple& position, const ItemTriple& scale,
                       const ItemTriple& pivot, const ItemTriple& pivotRotation, Mat4& local) noexcept;

// For an item without scale, pivot or pivot rotation: its rotation over its position. False for
// any other item or a result that is not finite.
bool rotationOverPosition(const ItemTriple& rotation, const ItemTriple& position, const ItemTriple& scale,
                          const ItemTriple& pivot, const ItemTriple& pivotRotation, Mat4& local) noexcept;

}  // namespace qm
