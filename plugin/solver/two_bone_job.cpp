// The two-bone job's parts that are not inline: the triangle's angles, the soft falloff and the
// distances where the solve changes region.
#include "solver/two_bone_job.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
TwoBoneLimits twoBoneLimits(double restChain, double stretch, double autoStretch, double maxStretch) noexcept {
    TwoBoneLimits limits;
    limits.restReach = stretch * restChain;
    limits.stretchStart = (stretch + autoStretch) * restChain;
    limits.cap = limits.stretchStart * (1.0 + maxStretch);
    limits.softEnd = std::min(limits.stretchStart + softStretchShare * restChain, limits.cap);
    return limits;
}

TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept {
    const double u = triangle_sides::upperCosine(a, b, c);
    const double v = triangle_sides::middleCosine(a, b, c);
    TriangleAngles angles;
    angles.a0 = std::acos(u) - std::numbers::pi;
    angles.a1 = std::acos(v);
    return angles;
}

TriangleAngles lawOfCosinesAngles(double a, double b, double c, double middleBend) noexcept {
    TriangleAngles angles;
    angles.a0 = std::acos(triangle_sides::upperCosine(a, b, c)) - std::numbers::pi;
    angles.a1 = middleBend;
    return angles;
}

double softStretchFalloff(double a, double b, double c) noexcept {
    const double e = a - (b + c);
    return std::exp(-softFalloffRate * std::fabs(e)) - softFalloffFloor;
}

}  // namespace qm
