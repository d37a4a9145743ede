// Rotation matrices from heading, pitch and bank, and the angles back from a matrix.
#include <cmath>
#include <numbers>

#include "math/euler_angles.h"

namespace qm {

bool takesOtherEulerSolution(double heading, double bank) noexcept {
    return std::fabs(bank) > kEulerFlipBound && std::fabs(heading) > kEulerFlipBound;
}

namespace {

// The library gives the sine and cosine of +-0 as +-0 and 1, as IEEE arithmetic has them; most
// angles of a rig are exactly 0, so those are not asked for.
void sineCosine(double x, double& s, double& c) noexcept {
    if (x == 0.0) {
        s = x;
        c = 1.0;
    } else {
        s = std::sin(x);
        c = std::cos(x);
    }
}

}  // namespace

Mat4 fromEuler(double heading, double pitch, double bank) noexcept {
    double sh, ch, sp, cp, sb, cb;
    sineCosine(heading, sh, ch);
    sineCosine(pitch, sp, cp);
    sineCosine(bank, sb, cb);

    Mat4 r = identity();
    r.m[0][0] = static_cast<float>(sb * sp * sh + cb * ch);
    r.m[0][1] = static_cast<float>(sb * cp);
    r.m[0][2] = static_cast<float>(sb * sp * ch - cb * sh);
    r.m[1][0] = static_cast<float>(sp * cb * sh - sb * ch);
    r.m[1][1] = static_cast<float>(cb * cp);
    r.m[1][2] = static_cast<float>(sp * cb * ch + sb * sh);
    r.m[2][0] = static_cast<float>(cp * sh);
    r.m[2][1] = static_cast<float>(-sp);
    r.m[2][2] = static_cast<float>(cp * ch);
    return r;
}

namespace {

// toEuler; without the bank, the bank's library call is left out unless the rule beyond the
// gimbal needs its value, and the bank is 0, or NaN where toEuler's would be: the arctangent of
// two arguments is NaN exactly when one of them is.
EulerAngles eulerAngles(const Mat4& matrix, bool withBank) noexcept {
    const auto& m = matrix.m;
    const double m21 = m[2][1];
    double sinPitch = -m21;
    if (m21 > 1.0) {
        sinPitch = -1.0;
    } else if (m21 < -1.0) {
        sinPitch = 1.0;
    }

    EulerAngles angles;
    angles.pitch = std::asin(sinPitch);
    const double c = std::cos(angles.pitch);
    if (std::fabs(c) < 1e-6) {
        // Heading and bank turn about the same axis here; heading 0 and the bank that rebuilds
        // rows 0 and 1: at +pi/2 they are (cos b, 0, sin b), (-sin b, 0, cos b); at -pi/2 they
        // are (cos b, 0, -sin b), (-sin b, 0, -cos b).
        angles.heading = 0.0;
        const double m02 = m[0][2];
        const double m12 = m[1][2];
        angles.bank = angles.pitch > 0.0 ? std::atan2(m02, m12) : std::atan2(-m02, -m12);
        return angles;
    }

    double k = 1.0 / c;
    angles.heading = std::atan2(m[2][0] * k, m[2][2] * k);
    const double bankY = m[0][1] * k;
    const double bankX = m[1][1] * k;
    if (!withBank && !(std::fabs(angles.heading) > kEulerFlipBound)) {
        angles.bank = std::isnan(bankY) || std::isnan(bankX) ? bankY + bankX : 0.0;
        return angles;
    }
    angles.bank = std::atan2(bankY, bankX);
    if (takesOtherEulerSolution(angles.heading, angles.bank)) {
        angles.pitch = std::numbers::pi - angles.pitch;
        k = 1.0 / std::cos(angles.pitch);
        angles.heading = std::atan2(m[2][0] * k, m[2][2] * k);
        angles.bank = std::atan2(m[0][1] * k, m[1][1] * k);
    }
    return angles;
}

}  // namespace

EulerAngles toEuler(const Mat4& matrix) noexcept { return eulerAngles(matrix, true); }

EulerAngles toEulerWithoutBank(const Mat4& matrix) noexcept { return eulerAngles(matrix, false); }

}  // namespace qm
