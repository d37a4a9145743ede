// The limb's triangle: bend angles by the law of cosines and the soft-stretch falloff.
#include <cmath>
#include <numbers>

#include "solver/triangle_angles.h"
#include "solver/two_bone_job.h"

namespace qm {
namespace {

double sideProductDivisor(double twiceProduct) noexcept {
    return std::fabs(twiceProduct) < vanishingSideProduct ? standInDivisor : twiceProduct;
}

double clampedCosine(double numerator, double twiceProduct) noexcept {
    double cosine = numerator / sideProductDivisor(twiceProduct);
    if (cosine > 1.0) {
        cosine = 1.0;
    } else if (cosine < -1.0) {
        cosine = -1.0;
    }
    return cosine;
}

// The cosines of the angle between the sides a and b, and of the one between b and c.
double upperCosine(double a, double b, double c) noexcept { return clampedCosine(c * c - a * a - b * b, 2.0 * a * b); }
double middleCosine(double a, double b, double c) noexcept { return clampedCosine(a * a - b * b - c * c, 2.0 * b * c); }

}  // namespace

TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept {
    // Both cosines first: only they are kept across the library's calls.
    const double u = upperCosine(a, b, c);
    const double v = middleCosine(a, b, c);
    TriangleAngles angles;
    angles.a0 = std::acos(u) - std::numbers::pi;
    angles.a1 = std::acos(v);
    return angles;
}

double middleBendCosine(double a, double b, double c) noexcept { return middleCosine(a, b, c); }

TriangleAngles lawOfCosinesAngles(double a, double b, double c, double middleBend) noexcept {
    TriangleAngles angles;
    angles.a0 = std::acos(upperCosine(a, b, c)) - std::numbers::pi;
    angles.a1 = middleBend;
    return angles;
}

double softStretchFalloff(double a, double b, double c) noexcept {
    const double e = a - (b + c);
    return std::exp(-softFalloffRate * std::fabs(e)) - softFalloffFloor;
}

}  // namespace qm
