// The limb's triangle: bend angles by the law of cosines, the soft-stretch falloff and the length
// of the chain at a scale.
#pragma once

#include <cmath>

#include "solver/two_bone_job.h"

namespace qm {

struct TriangleAngles {
    double a0 = 0.0;  // minus the angle between the sides a and b
    double a1 = 0.0;  // pi minus the angle between the sides b and c
};

namespace triangle_sides {

inline double sideProductDivisor(double twiceProduct) noexcept {
    return std::fabs(twiceProduct) < vanishingSideProduct ? standInDivisor : twiceProduct;
}

inline double clampedCosine(double numerator, double twiceProduct) noexcept {
    double cosine = numerator / sideProductDivisor(twiceProduct);
    if (cosine > 1.0) {
        cosine = 1.0;
    } else if (cosine < -1.0) {
        cosine = -1.0;
    }
    return cosine;
}

// The cosines of the angle between the sides a and b, and of the one between b and c.
inline double upperCosine(double a, double b, double c) noexcept {
    return clampedCosine(c * c - a * a - b * b, 2.0 * a * b);
}
inline double middleCosine(double a, double b, double c) noexcept {
    return clampedCosine(a * a - b * b - c * c, 2.0 * b * c);
}

}  // namespace triangle_sides

// a: the distance to reach; b, c: the first and second bone's lengths.
TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept;
// The cosine whose arccosine is a1 (clamped to [-1, 1]), and the whole with a1 already known: a
// pose that looks at the bend before it keeps the angles takes the upper bone's arccosine only
// when it keeps them. Inline: the limb solve looks at it on every bent pose, and a call would keep
// its sides in memory across it.
inline double middleBendCosine(double a, double b, double c) noexcept { return triangle_sides::middleCosine(a, b, c); }
TriangleAngles lawOfCosinesAngles(double a, double b, double c, double middleBend) noexcept;
// exp(-pi * |a - (b + c)|) - 0.2: 0.8 with the limb just straight, towards -0.2 away from it.
double softStretchFalloff(double a, double b, double c) noexcept;
// k times the upper length, plus k times the middle length.
inline double chainLength(double upperLength, double middleLength, double k) noexcept {
    double total = 0.0;
    total += k * upperLength;
    total += k * middleLength;
    return total;
}

}  // namespace qm
