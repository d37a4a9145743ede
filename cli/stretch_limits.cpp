#include "cli/stretch_limits.h"

#include <algorithm>

namespace qm_cli {

namespace {

// The lengthening limb stays bent while the excess is below this share of the rest chain.
constexpr double kSoftShare = 0.3;

}  // namespace

StretchLimits stretchLimits(double restChainLength, double stretch, double autoStretch,
                            double maxStretch) {
    StretchLimits limits;
    limits.restReach = stretch * restChainLength;
    limits.stretchStart = (stretch + autoStretch) * restChainLength;
    limits.cap = limits.stretchStart * (1.0 + maxStretch);
    limits.softEnd = std::min(limits.stretchStart + kSoftShare * restChainLength, limits.cap);
    return limits;
}

bool isCapped(double distance, const StretchLimits& limits) { return distance > limits.cap; }

}  // namespace qm_cli
