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

Mat4 identity();
Mat4 setValues(const float values[16]);
Mat4& scale(Mat4& matrix, double s);
Mat4 multiply(Mat4 a, Mat4 b);
double determinant(const Mat4& matrix);
void invert(Mat4& matrix);
Vec3d& normalize(Vec3d& v);
Mat4 fromEuler(double heading, double pitch, double bank);
EulerAngles toEuler(const Mat4& matrix);
Mat4 aimFrame(Vec3d aim, Vec3d upHint, Vec3d& newUp);

}  // namespace qm
