// The limb's triangle: bend angles by the law of cosines and the soft-stretch falloff.
#include <cmath>
#include <numbers>

#include "solver/triangle_angles.h"
#include "solver/two_bone_job.h"

namespace qm {
TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept {
    // Both cosines first: only they are kept across the library's calls.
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
