// The distances at which the limb's behaviour changes, from its rest lengths and stretch settings:
// what the settings mean to a rigger, used to label results and mark pictures. They are the
// plug-in's own limits of its two-bone solve.
#pragma once

#include "cli/session/instance_settings.h"
#include "solver/two_bone_job.h"

namespace qm_cli {

using StretchLimits = qm::TwoBoneLimits;

StretchLimits stretchLimits(double restChainLength, double stretch, double autoStretch, double maxStretch);
// The same for the solve the instance's settings choose: the smooth hand-over's distances while
// "Smooth Hand-over" is on.
StretchLimits stretchLimits(double restChainLength, double stretch, const InstanceSettings& settings);

// The controller is farther than the limb may lengthen.
bool isCapped(double distance, const StretchLimits& limits);

}  // namespace qm_cli
