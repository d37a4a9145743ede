// The distances at which the limb's behaviour changes, from its rest lengths and stretch settings:
// what the settings mean to a rigger, used to label results and mark pictures.
#pragma once

namespace qm_cli {

struct StretchLimits {
    double restReach = 0.0;     // Stretch x rest chain length: the straight limb
    double stretchStart = 0.0;  // (Stretch + autoStretch) x rest chain length: lengthening begins
    double softEnd = 0.0;       // the lengthening limb stays softly bent up to here
    double cap = 0.0;           // beyond this the limb stops lengthening and falls short
};

StretchLimits stretchLimits(double restChainLength, double stretch, double autoStretch,
                            double maxStretch);

// The controller is farther than the limb may lengthen.
bool isCapped(double distance, const StretchLimits& limits);

}  // namespace qm_cli
