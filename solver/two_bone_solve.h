// Bend angles and stretch offsets of the limb's two bones, written as keys.
#pragma once

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "record/solver_instance.h"
#include "math/mat4.h"

namespace qm {

struct TriangleAngles {
    double a0 = 0.0;  // minus the angle between the sides a and b
    double a1 = 0.0;  // pi minus the angle between the sides b and c
    double a2 = 0.0;  // always 0
};

// a: the distance to reach; b, c: the first and second bone's lengths.
TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept;
// exp(-pi * |a - (b + c)|) - 0.2: 0.8 with the limb just straight, towards -0.2 away from it.
double softStretchFalloff(double a, double b, double c) noexcept;
// The sum of k times each rest length, in order; 0 without lengths.
double chainLength(const SolverInstance& instance, double k) noexcept;
// Keys "AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3" at time for the reach (controller minus
// root, world space); nothing while the channels or the bone lengths are not bound.
void solveLimb(const HostChannelInfo* channels, const HostEnvelopeFuncs* envelopes,
               const SolverInstance& instance, double time, Vec3d reach) noexcept;

}  // namespace qm
