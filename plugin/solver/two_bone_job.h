// The two-bone job: the solve with soft and capped stretching on plain numbers. The distance to
// reach, the two rest lengths and the stretch settings in; the two bend angles, the two stretch
// offsets and the region of the solve out. Its named constants, its regions, the limb's triangle
// and the soft falloff are here; no host, no instance: the limb solve, the command and the tests
// all call it.
#pragma once

#include <cmath>
#include <numbers>

#include "record/product_names.h"

namespace qm {

// A lengthening limb stays softly bent while the excess beyond its chain is below the chain at
// this scale (this share of the rest chain).
inline constexpr double kSoftStretchShare = 0.3;
// Below this middle-bone angle the limb counts as nearly straight and is shortened softly.
inline constexpr double kNearStraightBend = 1.5;
// An angle within this of nearStraightBend shortens by the whole autoStretch share of the reach.
inline constexpr double kNearStraightTolerance = 1e-15;
// cos(nearStraightBend) + 1e-9: a larger cosine's arccosine is below nearStraightBend by about
// 1e-9, far beyond any C library's rounding and beyond the tolerance, so the bend need not be
// taken to know that the limb is nearly straight.
inline constexpr double kSurelyNearStraightCosine = 0.0707372016677029 + 1e-9;
// The soft falloff exp(-rate * |excess|) - floor: 1 - floor with the limb just straight.
inline constexpr double kSoftFalloffRate = std::numbers::pi;
inline constexpr double kSoftFalloffFloor = 0.2;
// A product of two sides below this would divide by zero in the law of cosines; the stand-in
// divisor drives the cosine into its clamp instead, so the angles stay in range.
inline constexpr double kVanishingSideProduct = 1e-15;
inline constexpr double kStandInDivisor = 1e-6;

struct TwoBoneInput {
    double reach = 0.0;  // distance from the root to the controller
    double upperLength = 0.0;  // rest lengths of the upper and the middle bone
    double middleLength = 0.0;
    double stretch = 1.0;  // the "Stretch" envelope's value: the bones' scale
    double autoStretch = kDefaultAutoStretch;  // the instance's settings
    double maxStretch = kDefaultMaxStretch;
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

// solveTwoBone, at the end of this file, takes a TwoBoneInput and gives a TwoBoneOutput.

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

// The limb's triangle: bend angles by the law of cosines, the soft falloff and the length of the
// chain at a scale.

struct TriangleAngles {
    double a0 = 0.0;  // minus the angle between the sides a and b
    double a1 = 0.0;  // pi minus the angle between the sides b and c
};

namespace triangle_sides {

inline double sideProductDivisor(double twiceProduct) noexcept {
    return std::fabs(twiceProduct) < kVanishingSideProduct ? kStandInDivisor : twiceProduct;
}

inline double clampedCosine(double numerator, double twiceProduct) noexcept {
    double cosine = numerator / sideProductDivisor(twiceProduct);
    if (cosine > 1.0) {
        cosine = 1.0;
    } else if (cosine < -1.0) {
        cosine = -1.0;
    }
    return cosine;
}

// The cosines of the angle between the sides a and b, and of the one between b and c.
inline double upperCosine(double a, double b, double c) noexcept {
    return clampedCosine(c * c - a * a - b * b, 2.0 * a * b);
}
inline double middleCosine(double a, double b, double c) noexcept {
    return clampedCosine(a * a - b * b - c * c, 2.0 * b * c);
}

}  // namespace triangle_sides

// a: the distance to reach; b, c: the first and second bone's lengths.
TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept;
// The cosine whose arccosine is a1 (clamped to [-1, 1]), and the whole with a1 already known: a
// pose that looks at the bend before it keeps the angles takes the upper bone's arccosine only
// when it keeps them.
inline double middleBendCosine(double a, double b, double c) noexcept { return triangle_sides::middleCosine(a, b, c); }
TriangleAngles lawOfCosinesAngles(double a, double b, double c, double middleBend) noexcept;
// The soft falloff (softFalloffRate, softFalloffFloor) of the excess a - (b + c).
double softStretchFalloff(double a, double b, double c) noexcept;
// k times the upper length, plus k times the middle length.
inline double chainLength(double upperLength, double middleLength, double k) noexcept {
    double total = 0.0;
    total += k * upperLength;
    total += k * middleLength;
    return total;
}

// The pose of each region, and the solve that picks the region.

namespace two_bone_poses {

inline void setAngles(TwoBoneOutput& output, const TriangleAngles& angles) noexcept {
    output.upperAngle = angles.a0;
    output.middleAngle = angles.a1;
}

// The controller beyond the chain at scale k (chainK long): lengthen, capped at maxStretch of the
// chain.
inline TwoBoneOutput stretchedPose(const TwoBoneInput& in, double k, double chainK, double excess) noexcept {
    TwoBoneOutput out;
    const double most = chainK * in.maxStretch;
    if (most < excess) {
        // Capped: straight at the controller and short of it; the bones scale by Stretch, not k.
        out.middleOffset = (in.stretch - 1.0) * in.upperLength + most / 2.0;
        out.endOffset = (in.stretch - 1.0) * in.middleLength + most / 2.0;
        out.region = TwoBoneRegion::capped;
        return out;
    }
    const double half = excess / 2.0;
    out.middleOffset = (k - 1.0) * in.upperLength + half;
    out.endOffset = (k - 1.0) * in.middleLength + half;
    out.region = TwoBoneRegion::stretching;
    if (chainLength(in.upperLength, in.middleLength, kSoftStretchShare) > excess) {
        const double b1 = k * in.upperLength;
        const double b2 = k * in.middleLength;
        const double d = in.reach;
        const double f = softStretchFalloff(d, b1, b2);
        setAngles(out, lawOfCosinesAngles(d - f * in.autoStretch * d, b1 + half, b2 + half));
        out.region = TwoBoneRegion::soft;
    }
    return out;
}

// The controller within reach (or a distance that is no number): bend, softly when nearly straight.
inline TwoBoneOutput bentPose(const TwoBoneInput& in) noexcept {
    const double d = in.reach;
    const double b1 = in.stretch * in.upperLength;
    const double b2 = in.stretch * in.middleLength;
    // A nearly straight limb solves again at a shortened reach, so the first solve's upper angle
    // is only taken when the bend is kept, and its bend only where the cosine leaves it in doubt.
    const double cosine = middleBendCosine(d, b1, b2);
    const bool surelyNearStraight = cosine > kSurelyNearStraightCosine;
    const double bend = surelyNearStraight ? 0.0 : std::acos(cosine);
    TwoBoneOutput out;
    if (surelyNearStraight || bend < kNearStraightBend) {
        const double shortening = !surelyNearStraight && std::fabs(kNearStraightBend - bend) < kNearStraightTolerance
                                      ? d * in.autoStretch
                                      : softStretchFalloff(d, b1, b2) * in.autoStretch * d;
        setAngles(out, lawOfCosinesAngles(d - shortening, b1, b2));
    } else {
        setAngles(out, lawOfCosinesAngles(d, b1, b2, bend));
    }
    out.middleOffset = (in.stretch - 1.0) * in.upperLength;
    out.endOffset = (in.stretch - 1.0) * in.middleLength;
    out.region = TwoBoneRegion::bent;
    return out;
}

}  // namespace two_bone_poses

// A reach that is no number solves as bent, to angles that are no numbers.
inline TwoBoneOutput solveTwoBone(const TwoBoneInput& input) noexcept {
    const double k = input.stretch + input.autoStretch;
    const double chainK = chainLength(input.upperLength, input.middleLength, k);
    const double excess = input.reach - chainK;
    return excess > 0.0 ? two_bone_poses::stretchedPose(input, k, chainK, excess) : two_bone_poses::bentPose(input);
}

// The smooth hand-over, the instance's "Smooth Hand-over" setting: the same four keys, continuous
// in the reach across every region. Around the rest reach R (Stretch x rest chain) the gap between
// the limb's length and the reach it bends to closes along one curve, which starts as the rigid
// solve's R - reach and reaches 0 with zero slope in the square root the bend follows; beyond R
// the bones lengthen along a curve that rounds off both ends of min(reach - R, cap). The gap never
// grows and the lengthening never shrinks as the reach grows, so the bend never grows. Widths scale
// with autoStretch x R; autoStretch 0 gives the rigid solve and hard lengthening.

// The soft zone starts this many autoStretch x R before the rest reach...
inline constexpr double kSmoothSoftWidthShare = 2.0;
// ...but no earlier than this share of R before it, so that the hand stays within autoStretch x
// reach of the controller at every reach within R.
inline constexpr double kSmoothSoftWidthMostShare = 0.5;
// The limb is straight from this many soft widths beyond the rest reach on: the gap's curve,
// soft width x ((straight x width - x) / ((1 + straight) x width))^4 for x = reach - R, meets the
// rigid gap -x with the same slope at x = -width only for this value.
inline constexpr double kSmoothStraightAfterWidths = 3.0;
// The lengthening rounds both its start and its cap over twice this many autoStretch x R (the cap's
// at most over the cap itself); the hand trails the controller by this much while it lengthens.
inline constexpr double kSmoothLengtheningKneeShare = 0.5;

// Zero or negative bones or Stretch, or an input that is no finite number, solve as solveTwoBone
// does. A negative autoStretch or maxStretch counts as 0.
TwoBoneOutput solveTwoBoneSmooth(const TwoBoneInput& input) noexcept;

// The smooth hand-over's distances, as twoBoneLimits gives the default's: restReach and
// stretchStart are both the rest reach R, where lengthening begins; softEnd is where the limb is
// straight (or the cap, if that comes first); cap is where the lengthening has reached maxStretch
// of the chain, beyond which the limb falls short. A Stretch or rest chain that is not positive, or
// a value that is no finite number, gives twoBoneLimits: the smooth solve hands those to
// solveTwoBone.
TwoBoneLimits smoothTwoBoneLimits(double restChain, double stretch, double autoStretch, double maxStretch) noexcept;

}  // namespace qm
