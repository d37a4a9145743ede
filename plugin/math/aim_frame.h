// The frame whose +Z points along an aim vector, twisted to follow an up hint.
#pragma once

#include "math/mat4.h"
#include "math/vector_ops.h"

namespace qm {

// Rows side, up and the unit aim: +Z onto the aim, +Y perpendicular to it and nearest the up
// hint. The up row, unrounded, goes to newUp; for an aim along the hint or of zero length the
// side and up rows and newUp are zero.
Mat4 aimFrame(Vec3d aim, Vec3d upHint, Vec3d& newUp) noexcept;

}  // namespace qm
