/*
 * Builds 4x4 matrices and applies them to row vectors, so a product reads left to right in the
 * order its factors act on a point. The small builders start from the identity that a default
 * Matrix4 holds and overwrite only the entries they need. localMatrixByProducts chains them
 * through multiply into one matrix for an item. No state is shared between calls.
 */
#include "standin/transform.h"

#include <cmath>

namespace standin {

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    // The result is a separate object, so a caller may assign it back to an operand, as l =
    // multiply(l, ...) does below.
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

Vec3 transformPoint(const Vec3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Row 3 is left out, but scaling still applies: a unit direction may come back with another
// length.
Vec3 transformDirection(const Vec3& d, const Matrix4& m) {
    return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0], d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
            d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

Matrix4 translation(const Vec3& t) {
    Matrix4 r;
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Matrix4 scaling(const Vec3& s) {
    Matrix4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Matrix4 rotationHpb(double heading, double pitch, double bank) {
    // Built as the product of the three axis rotations rather than from a closed form, so that
    // each factor can be checked on its own.
    const double ch = std::cos(heading), sh = std::sin(heading);
    const double cp = std::cos(pitch), sp = std::sin(pitch);
    const double cb = std::cos(bank), sb = std::sin(bank);
    Matrix4 rz;  // +X towards +Y
    rz.m[0][0] = cb;
    rz.m[0][1] = sb;
    rz.m[1][0] = -sb;
    rz.m[1][1] = cb;
    Matrix4 rx;  // +Z towards -Y
    rx.m[1][1] = cp;
    rx.m[1][2] = sp;
    rx.m[2][1] = -sp;
    rx.m[2][2] = cp;
    Matrix4 ry;  // +Z towards +X
    ry.m[0][0] = ch;
    ry.m[0][2] = -sh;
    ry.m[2][0] = sh;
    ry.m[2][2] = ch;
    return multiply(multiply(rz, rx), ry);
}

// With pivot (1, 0, 0), scale 2 and no rotations, the point (3, 0, 0) goes to (2, 0, 0), then to
// (4, 0, 0), and last moves by the position.
Matrix4 localMatrixByProducts(const ItemMotion& motion) {
    const Vec3 negPivot{-motion.pivot.x, -motion.pivot.y, -motion.pivot.z};
    Matrix4 l = multiply(translation(negPivot), scaling(motion.scale));
    l = multiply(l, rotationHpb(motion.rotation.x, motion.rotation.y, motion.rotation.z));
    l = multiply(l, rotationHpb(motion.pivotRotation.x, motion.pivotRotation.y, motion.pivotRotation.z));
    return multiply(l, translation(motion.position));
}

}  // namespace standin
