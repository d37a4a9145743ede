// The local matrix made with only the products whose factors are not fixed zeros and ones: the
// bits of localMatrixByProducts (transform.cpp), at a fraction of its instructions. What it saves
// is counted in docs/standin.md, "Parts that exist for speed".
#include <cmath>

#include "standin/transform.h"

namespace standin {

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

}  // namespace standin
