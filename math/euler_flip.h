// When toEuler trades its first solution for the one with pitch beyond +-pi/2.
#pragma once

namespace qm {

// pi - 0.2: heading and bank both within 0.2 radians of +-pi call for the other solution.
inline constexpr double eulerFlipBound = 2.941592653589793;

// Both comparisons are strict: a value of exactly the bound keeps the first solution.
bool takesOtherEulerSolution(double heading, double bank) noexcept;

}  // namespace qm
