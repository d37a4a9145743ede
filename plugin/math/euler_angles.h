// Heading, pitch and bank in the host's conventions, the rotation matrix they make and the angles
// read back from a matrix, with the rule for when toEuler takes the solution beyond the gimbal.
#pragma once

#include "math/mat4.h"

namespace qm {

// Heading about Y, pitch about X, bank about Z, in radians; bank applies first, heading last.
struct EulerAngles {
    double heading = 0.0;
    double pitch = 0.0;
    double bank = 0.0;
};

// Rz(bank) * Rx(pitch) * Ry(heading).
Mat4 fromEuler(double heading, double pitch, double bank) noexcept;
// Angles that rebuild rows 0 to 2 with fromEuler; pitch in [-pi/2, pi/2] unless heading and bank
// both lie within 0.2 of +-pi, where the solution beyond the gimbal is taken.
EulerAngles toEuler(const Mat4& matrix) noexcept;
// toEuler's heading and pitch, for a caller that takes the bank from elsewhere: the bank is 0,
// or NaN where toEuler's is NaN, unless the solution beyond the gimbal is in question, where it
// is toEuler's.
EulerAngles toEulerWithoutBank(const Mat4& matrix) noexcept;

// When toEuler trades its first solution for the one with pitch beyond +-pi/2:
// pi - 0.2: heading and bank both within 0.2 radians of +-pi call for the other solution.
inline constexpr double kEulerFlipBound = 2.941592653589793;

// Both comparisons are strict: a value of exactly the bound keeps the first solution.
bool takesOtherEulerSolution(double heading, double bank) noexcept;

}  // namespace qm
