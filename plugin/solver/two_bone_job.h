// The two-bone solve as a job of plain numbers: the distance to reach, the two rest lengths and
// the stretch settings in; the two bend angles, the two stretch offsets and the region of the
// solve out. No host, no instance: the limb solve, the command and the tests all call it.
#pragma once

#include <numbers>

#include "record/product_names.h"

namespace qm {

// A lengthening limb stays softly bent while the excess beyond its chain is below the chain at
// this scale (this share of the rest chain).
inline constexpr double softStretchShare = 0.3;
// Below this middle-bone angle the limb counts as nearly straight and is shortened softly.
inline constexpr double nearStraightBend = 1.5;
// An angle within this of nearStraightBend shortens by the whole autoStretch share of the reach.
inline constexpr double nearStraightTolerance = 1e-15;
// cos(nearStraightBend) + 1e-9: a larger cosine's arccosine is below nearStraightBend by about
// 1e-9, far beyond any C library's rounding and beyond the tolerance, so the bend need not be
// taken to know that the limb is nearly straight.
inline constexpr double surelyNearStraightCosine = 0.0707372016677029 + 1e-9;
// The soft falloff exp(-rate * |excess|) - floor: 1 - floor with the limb just straight.
inline constexpr double softFalloffRate = std::numbers::pi;
inline constexpr double softFalloffFloor = 0.2;
// A product of two sides below this would divide by zero in the law of cosines; the stand-in
// divisor drives the cosine into its clamp instead, so the angles stay in range.
inline constexpr double vanishingSideProduct = 1e-15;
inline constexpr double standInDivisor = 1e-6;

struct TwoBoneInput {
    double reach = 0.0;  // distance from the root to the controller
    double upperLength = 0.0;  // rest lengths of the upper and the middle bone
    double middleLength = 0.0;
    double stretch = 1.0;  // the "Stretch" envelope's value: the bones' scale
    double autoStretch = defaultAutoStretch;  // the instance's settings
    double maxStretch = defaultMaxStretch;
};

enum class TwoBoneRegion {
    bent,  // within the chain at Stretch + autoStretch: bent by the law of cosines
    soft,  // just beyond it: lengthening, still softly bent
    stretching,  // farther: lengthening and straight
    capped,  // beyond maxStretch of the chain: straight and short of the controller
};

struct TwoBoneOutput {
    double upperAngle = 0.0;  // "AngleArm1"
    double middleAngle = 0.0;  // "AngleArm2"
    double middleOffset = 0.0;  // "ZPosArm2"
    double endOffset = 0.0;  // "ZPosArm3"
    TwoBoneRegion region = TwoBoneRegion::bent;
};

// solveTwoBone (solver/two_bone_solve.h) takes a TwoBoneInput and gives a TwoBoneOutput.

// The distances where the solve changes region, for a rest chain of the given length: what the
// settings mean to a rigger. They follow the solve's rules; the solve itself compares the reach
// with the chain bone by bone, so at a limit the two may round apart in the last place.
struct TwoBoneLimits {
    double restReach = 0.0;  // Stretch x rest chain: the straight limb
    double stretchStart = 0.0;  // (Stretch + autoStretch) x rest chain: lengthening begins
    double softEnd = 0.0;  // the lengthening limb stays softly bent up to here
    double cap = 0.0;  // beyond this the limb stops lengthening and falls short
};

TwoBoneLimits twoBoneLimits(double restChain, double stretch, double autoStretch, double maxStretch) noexcept;

}  // namespace qm
