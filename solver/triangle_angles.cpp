// The limb's triangle: bend angles by the law of cosines and the soft-stretch falloff.
#include <cmath>
#include <numbers>

#include "solver/two_bone_solve.h"

namespace qm {
namespace {

// A vanishing side would divide by zero; the small stand-in divisor drives the cosine into its
// clamp instead, so the angles stay in range.
double sideProductDivisor(double twiceProduct) noexcept
{
    return std::fabs(twiceProduct) < 1e-15 ? 1e-6 : twiceProduct;
}

double clampedCosine(double numerator, double twiceProduct) noexcept
{
    double cosine = numerator / sideProductDivisor(twiceProduct);
    if (cosine > 1.0) {
        cosine = 1.0;
    } else if (cosine < -1.0) {
        cosine = -1.0;
    }
    return cosine;
}

}  // namespace

TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept
{
    TriangleAngles angles;
    angles.a0 = std::acos(clampedCosine(c * c - a * a - b * b, 2.0 * a * b)) - std::numbers::pi;
    angles.a1 = std::acos(clampedCosine(a * a - b * b - c * c, 2.0 * b * c));
    angles.a2 = 0.0;
    return angles;
}

double softStretchFalloff(double a, double b, double c) noexcept
{
    const double e = a - (b + c);
    return std::exp(-std::numbers::pi * std::fabs(e)) - 0.2;
}

double chainLength(const SolverInstance& instance, double k) noexcept
{
    double total = 0.0;
    for (const double length : instance.boneLengths) {
        total += k * length;
    }
    return total;
}

}  // namespace qm
