// 4x4 matrices, vectors and Euler angles in the host's conventions: row vectors (p' = p * M),
// row 3 the translation, entries stored in single precision and computed in double precision.
#pragma once

#include <cmath>

namespace qm {

struct Vec3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Heading about Y, pitch about X, bank about Z, in radians; bank applies first, heading last.
struct EulerAngles {
    double heading = 0.0;
    double pitch = 0.0;
    double bank = 0.0;
};

struct Mat4 {
    float m[4][4];
};

Mat4 identity() noexcept;
// 1 on the diagonal and 0, of either sign, everywhere else.
bool isIdentity(const Mat4& matrix) noexcept;
// The 16 values row by row.
Mat4 matrixFromRows(const float values[16]) noexcept;
// Every entry, column 3 included, times s.
Mat4& scale(Mat4& matrix, double s) noexcept;
// a * b: a applies first. The result may replace either operand.
Mat4 multiply(const Mat4& a, const Mat4& b) noexcept;
double determinant(const Mat4& matrix) noexcept;
// In place; a matrix whose determinant is exactly 0 is left as it is.
void invert(Mat4& matrix) noexcept;
// Rz(bank) * Rx(pitch) * Ry(heading).
Mat4 fromEuler(double heading, double pitch, double bank) noexcept;
// Angles that rebuild rows 0 to 2 with fromEuler; pitch in [-pi/2, pi/2] unless heading and bank
// both lie within 0.2 of +-pi, where the solution beyond the gimbal is taken.
EulerAngles toEuler(const Mat4& matrix) noexcept;
// Rows side, up and the unit aim: +Z onto the aim, +Y perpendicular to it and nearest the up
// hint. The up row, unrounded, goes to newUp; for an aim along the hint or of zero length the
// side and up rows and newUp are zero.
Mat4 aimFrame(Vec3d aim, Vec3d upHint, Vec3d& newUp) noexcept;

// Small enough to be worth inlining where they are used.

// In place to unit length; the zero vector stays zero.
inline Vec3d& normalize(Vec3d& v) noexcept
{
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
inline Vec3d cross(const Vec3d& a, const Vec3d& b) noexcept
{
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// All three components are finite numbers.
inline bool isFinite(const Vec3d& v) noexcept
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace qm
