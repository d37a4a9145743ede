// The reach of the two-bone limb, from the solver's settings alone.
#pragma once

namespace qm_test {

// The distance from the root to the controller past which the limb is capped: the chain at
// Stretch + autoStretch times its rest length, lengthened by maxStretch of itself.
constexpr double capDistance(double restChain, double stretch, double autoStretch, double maxStretch) {
    return (stretch + autoStretch) * restChain * (1.0 + maxStretch);
}

}  // namespace qm_test
