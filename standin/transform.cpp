#include "standin/transform.h"

#include <cmath>

namespace standin {

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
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

namespace {

bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool isFinite(const Matrix4& m) {
    for (const auto& row : m.m) {
        for (const double e : row) {
            if (!std::isfinite(e)) return false;
        }
    }
    return true;
}

// The library's sine and cosine of +-0 are +-0 and 1 (as IEEE arithmetic has them); most angles
// of a rig are exactly 0, so those are not asked for.
void sineCosine(double x, double& s, double& c) {
    if (x == 0.0) {
        s = x;
        c = 1.0;
    } else {
        s = std::sin(x);
        c = std::cos(x);
    }
}

// The upper 3x3 block of rotationHpb, formed with the products and sums the general products
// make on the entries that are not fixed at 0 or 1. Every dropped term is 0 times a finite
// number, a zero, and a sum begun at +0 is never -0, so a dropped term changes no bit; the
// "0.0 +" keeps the +0 that the general sum gives where its one kept term is -0.
void rotationBlock(double heading, double pitch, double bank, double r[3][3]) {
    double ch, sh, cp, sp, cb, sb;
    sineCosine(heading, sh, ch);
    sineCosine(pitch, sp, cp);
    sineCosine(bank, sb, cb);
    // rz * rx
    const double a[3][3] = {{0.0 + cb, 0.0 + sb * cp, 0.0 + sb * sp},
                            {0.0 + -sb, 0.0 + cb * cp, 0.0 + cb * sp},
                            {0.0, 0.0 + -sp, 0.0 + cp}};
    // (rz * rx) * ry
    for (int i = 0; i < 3; ++i) {
        r[i][0] = 0.0 + a[i][0] * ch + a[i][2] * sh;
        r[i][1] = 0.0 + a[i][1];
        r[i][2] = 0.0 + a[i][0] * -sh + a[i][2] * ch;
    }
}

}  // namespace

Matrix4 localMatrix(const ItemMotion& motion) {
    // For finite parameters the factors' fixed zeros and ones are left out of the products (see
    // rotationBlock); a result that is not finite may have met a 0 times infinity on the way,
    // which the general products turn into NaN, so it is made again by them.
    if (!isFinite(motion.position) || !isFinite(motion.rotation) || !isFinite(motion.scale) ||
        !isFinite(motion.pivot) || !isFinite(motion.pivotRotation)) {
        return localMatrixByProducts(motion);
    }
    double r[3][3];
    double rp[3][3];
    rotationBlock(motion.rotation.x, motion.rotation.y, motion.rotation.z, r);
    // All three angles 0 make the pivot rotation the identity, 0 entries +0; its product then
    // gives every entry as 0.0 + the entry.
    const Vec3& pr = motion.pivotRotation;
    const bool pivotTurns = pr.x != 0.0 || pr.y != 0.0 || pr.z != 0.0;
    if (pivotTurns) rotationBlock(pr.x, pr.y, pr.z, rp);
    const double s[3] = {motion.scale.x, motion.scale.y, motion.scale.z};
    // Row 3 of translation(-pivot) * scaling(scale).
    const double moved[3] = {0.0 + -motion.pivot.x * s[0], 0.0 + -motion.pivot.y * s[1], 0.0 + -motion.pivot.z * s[2]};
    // (P * S) * R: rows 0 to 2 are the rotation's rows scaled.
    double l2[4][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            l2[i][j] = 0.0 + s[i] * r[i][j];
    }
    for (int j = 0; j < 3; ++j)
        l2[3][j] = 0.0 + moved[0] * r[0][j] + moved[1] * r[1][j] + moved[2] * r[2][j];
    // (P * S * R) * Rp
    Matrix4 l;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            l.m[i][j] =
                pivotTurns ? 0.0 + l2[i][0] * rp[0][j] + l2[i][1] * rp[1][j] + l2[i][2] * rp[2][j] : 0.0 + l2[i][j];
        }
    }
    // (P * S * R * Rp) * T
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            l.m[i][j] = 0.0 + l.m[i][j];
    }
    const double position[3] = {motion.position.x, motion.position.y, motion.position.z};
    for (int j = 0; j < 3; ++j)
        l.m[3][j] = 0.0 + l.m[3][j] + position[j];
    if (!isFinite(l)) return localMatrixByProducts(motion);
    return l;
}

Matrix4 localMatrixByProducts(const ItemMotion& motion) {
    const Vec3 negPivot{-motion.pivot.x, -motion.pivot.y, -motion.pivot.z};
    Matrix4 l = multiply(translation(negPivot), scaling(motion.scale));
    l = multiply(l, rotationHpb(motion.rotation.x, motion.rotation.y, motion.rotation.z));
    l = multiply(l, rotationHpb(motion.pivotRotation.x, motion.pivotRotation.y, motion.pivotRotation.z));
    return multiply(l, translation(motion.position));
}

}  // namespace standin
