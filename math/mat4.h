// 4x4 matrices, vectors and Euler angles in the host's conventions: row vectors (p' = p * M),
// row 3 the translation, entries stored in single precision and computed in double precision.
#pragma once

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
Mat4 setValues(const float values[16]) noexcept;
// Every entry, column 3 included, times s.
Mat4& scale(Mat4& matrix, double s) noexcept;
// a * b: a applies first. The result may replace either operand.
Mat4 multiply(const Mat4& a, const Mat4& b) noexcept;
double determinant(const Mat4& matrix) noexcept;
// In place; a matrix whose determinant is exactly 0 is left as it is.
void invert(Mat4& matrix) noexcept;
// In place to unit length; the zero vector stays zero.
Vec3d& normalize(Vec3d& v) noexcept;
// a x b = (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x).
Vec3d cross(const Vec3d& a, const Vec3d& b) noexcept;
// All three components are finite numbers.
bool isFinite(const Vec3d& v) noexcept;
// Rz(bank) * Rx(pitch) * Ry(heading).
Mat4 fromEuler(double heading, double pitch, double bank) noexcept;
// Angles that rebuild rows 0 to 2 with fromEuler; pitch in [-pi/2, pi/2] unless heading and bank
// both lie within 0.2 of +-pi, where the solution beyond the gimbal is taken.
EulerAngles toEuler(const Mat4& matrix) noexcept;
// Rows side, up and the unit aim: +Z onto the aim, +Y perpendicular to it and nearest the up
// hint. The up row, unrounded, goes to newUp; for an aim along the hint or of zero length the
// side and up rows and newUp are zero.
Mat4 aimFrame(Vec3d aim, Vec3d upHint, Vec3d& newUp) noexcept;

}  // namespace qm
