/*
 * Forwards to the plug-in's own limit functions, with the overload for InstanceSettings choosing
 * the smooth variant when smoothHandover is set.
 */
#include "cli/session/stretch_limits.h"

namespace qm_cli {

StretchLimits stretchLimits(double restChainLength, double stretch, double autoStretch, double maxStretch) {
    return qm::twoBoneLimits(restChainLength, stretch, autoStretch, maxStretch);
}

StretchLimits stretchLimits(double restChainLength, double stretch, const InstanceSettings& settings) {
    if (settings.smoothHandover)
        return qm::smoothTwoBoneLimits(restChainLength, stretch, settings.autoStretch, settings.maxStretch);
    return stretchLimits(restChainLength, stretch, settings.autoStretch, settings.maxStretch);
}

// Strictly beyond: a distance exactly at the cap is not capped.
bool isCapped(double distance, const StretchLimits& limits) { return distance > limits.cap; }

}  // namespace qm_cli
