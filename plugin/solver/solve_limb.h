// The limb solve of one evaluation: the Stretch envelope read, the two-bone job solved, the keys
// written.
#pragma once

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "math/vector_ops.h"
#include "record/solver_instance.h"

namespace qm {

// Keys "AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3" at time for the reach (controller minus
// root, world space); nothing while the channels or the bone lengths are not bound.
void solveLimb(const HostChannelInfo* channels, const HostEnvelopeFuncs* envelopes, const SolverInstance& instance,
               double time, Vec3d reach) noexcept;

}  // namespace qm
