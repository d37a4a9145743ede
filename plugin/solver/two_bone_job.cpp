// The distances where the two-bone solve changes region.
#include "solver/two_bone_job.h"

#include <algorithm>

namespace qm {
TwoBoneLimits twoBoneLimits(double restChain, double stretch, double autoStretch, double maxStretch) noexcept {
    TwoBoneLimits limits;
    limits.restReach = stretch * restChain;
    limits.stretchStart = (stretch + autoStretch) * restChain;
    limits.cap = limits.stretchStart * (1.0 + maxStretch);
    limits.softEnd = std::min(limits.stretchStart + softStretchShare * restChain, limits.cap);
    return limits;
}

}  // namespace qm
