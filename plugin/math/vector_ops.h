// Double-precision 3-vectors and the operations on them, small enough to be worth inlining
// where they are used.
#pragma once

#include <array>
#include <cmath>

namespace qm {

// An item parameter's three values as the host's item service fills them (HOST_PARAM_*): kept
// where the host wrote them, as a Vec3d would be a copy of them.
using ItemTriple = std::array<double, 3>;

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// In place to unit length; the zero vector stays zero.
inline Vec3d& normalize(Vec3d& v) noexcept {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0) {
        v = Vec3d{0.0, 0.0, 0.0};
        return v;
    }
    const double inverse = 1.0 / length;
    v.x *= inverse;
    v.y *= inverse;
    v.z *= inverse;
    return v;
}

// a x b = (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x).
inline Vec3d cross(const Vec3d& a, const Vec3d& b) noexcept {
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// All three components are finite numbers.
inline bool isFinite(const Vec3d& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace qm
