// Bend angles and stretch offsets of the limb's two bones, written as keys.
#pragma once

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "instance/solver_instance.h"
#include "math/mat4.h"

namespace qm {

struct TriangleAngles {
    double a0 = 0.0;  // minus the angle between the sides a and b
    double a1 = 0.0;  // pi minus the angle between the sides b and c
    double a2 = 0.0;  // always 0
};

TriangleAngles lawOfCosinesAngles(double a, double b, double c);
double softStretchFalloff(double a, double b, double c);
double chainLength(const SolverInstance& instance, double k);
void solveLimb(const HostChannelInfo* channels, const HostEnvelopeFuncs* envelopes,
               const SolverInstance& instance, double time, Vec3d reach);

}  // namespace qm
