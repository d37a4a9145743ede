// The motion findings of `quellomark check`: what the solve did frame by frame.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "cli/checks/rig_finding.h"
#include "cli/run/evaluation_run.h"

namespace qm_cli {

inline constexpr double kDefaultMaxTurnDegrees = 10.0;

// How far above the mean of its neighbours a change must stand to count as a pop, and the least changes
// that count at all (angles in radians; offsets as a share of the rest chain length).
struct MotionThresholds {
    double popRatio = 4.0;
    double leastAngleChange = 0.25 * 3.14159265358979323846 / 180.0;
    // The most a bend angle or the root may turn from one frame to the next, whatever its
    // neighbours do: a pop beyond it even where the motion around it is fast too.
    double maxTurn = kDefaultMaxTurnDegrees * 3.14159265358979323846 / 180.0;
    // A change of "IKFKBlend" in one frame of at least this, or one that stands out as a pop does
    // (above leastBlendChange), is a jump of the blend.
    double blendJump = 0.1;
    double leastBlendChange = 1e-3;
    double leastOffsetShare = 1e-4;
    double flipTurn = 0.8 * 3.14159265358979323846;  // the root turns by at least this ...
    double flipAimTurn = 3.14159265358979323846 / 8.0;  // ... while the aim turns by at most this
    // Room beyond the soft tolerance for the keys' single precision.
    double missSlack = 1e-5;
};

// The record's samples in increasing time, evaluated in that order (evaluateRun). Findings are of
// the samples from `firstReported` up to (not including) `endReported`: the samples outside (the
// last of a pre-roll, the time after the range) are the neighbours of the first and last ones, so
// that a range of a shot finds what the whole shot finds there. A finding over several frames is
// cut at the reported samples' ends and tells of the frames within.
std::vector<RigFinding> motionFindings(const RunRecord& record, const MotionThresholds& thresholds = {},
                                       std::size_t firstReported = 0,
                                       std::size_t endReported = std::numeric_limits<std::size_t>::max());

// The distance within which a hand counts as reaching a controller it can reach.
double softTolerance(double autoStretch, double reach, double restChainLength);

}  // namespace qm_cli
