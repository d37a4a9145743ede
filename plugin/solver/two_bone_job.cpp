// The two-bone job's parts that are not inline: the triangle's angles, the soft falloff and the
// distances where the solve changes region.
#include "solver/two_bone_job.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
TwoBoneLimits twoBoneLimits(double restChain, double stretch, double autoStretch, double maxStretch) noexcept {
    TwoBoneLimits limits;
    limits.restReach = stretch * restChain;
    limits.stretchStart = (stretch + autoStretch) * restChain;
    limits.cap = limits.stretchStart * (1.0 + maxStretch);
    limits.softEnd = std::min(limits.stretchStart + kSoftStretchShare * restChain, limits.cap);
    return limits;
}

TriangleAngles lawOfCosinesAngles(double a, double b, double c) noexcept {
    const double u = triangle_sides::upperCosine(a, b, c);
    const double v = triangle_sides::middleCosine(a, b, c);
    TriangleAngles angles;
    angles.a0 = std::acos(u) - std::numbers::pi;
    angles.a1 = std::acos(v);
    return angles;
}

TriangleAngles lawOfCosinesAngles(double a, double b, double c, double middleBend) noexcept {
    TriangleAngles angles;
    angles.a0 = std::acos(triangle_sides::upperCosine(a, b, c)) - std::numbers::pi;
    angles.a1 = middleBend;
    return angles;
}

double softStretchFalloff(double a, double b, double c) noexcept {
    const double e = a - (b + c);
    return std::exp(-kSoftFalloffRate * std::fabs(e)) - kSoftFalloffFloor;
}

namespace {

// max(y, 0) with its corner rounded into a parabola over [-width, width]; y itself without width.
double roundedPositivePart(double y, double width) noexcept {
    if (!(width > 0.0)) return std::max(y, 0.0);
    if (y <= -width) return 0.0;
    if (y >= width) return y;
    return (y + width) * (y + width) / (4.0 * width);
}

// What the reach falls short of the limb's length once the limb is lengthened; negative for a reach
// at most the soft width within R, where the solve is the rigid one.
double smoothGap(double beyondRest, double width) noexcept {
    if (!(beyondRest > -width)) return -1.0;
    if (beyondRest >= kSmoothStraightAfterWidths * width) return 0.0;
    const double t = (kSmoothStraightAfterWidths * width - beyondRest) / ((1.0 + kSmoothStraightAfterWidths) * width);
    return width * (t * t) * (t * t);
}

}  // namespace

TwoBoneOutput solveTwoBoneSmooth(const TwoBoneInput& in) noexcept {
    const bool finite = std::isfinite(in.reach) && std::isfinite(in.upperLength) && std::isfinite(in.middleLength) &&
                        std::isfinite(in.stretch) && std::isfinite(in.autoStretch) && std::isfinite(in.maxStretch);
    const double b1 = in.stretch * in.upperLength;
    const double b2 = in.stretch * in.middleLength;
    if (!finite || !(b1 > 0.0) || !(b2 > 0.0) || !(in.upperLength > 0.0) || !(in.middleLength > 0.0)) {
        return solveTwoBone(in);
    }
    const double rest = b1 + b2;
    const double autoShare = std::max(in.autoStretch, 0.0) * rest;
    // The cap as solveTwoBone has it: maxStretch of the chain at Stretch + autoStretch.
    const double k = in.stretch + in.autoStretch;
    const double most = std::max(chainLength(in.upperLength, in.middleLength, k) * in.maxStretch, 0.0);
    const double width = std::min(kSmoothSoftWidthShare * autoShare, kSmoothSoftWidthMostShare * rest);
    const double knee = kSmoothLengtheningKneeShare * autoShare;
    const double capKnee = std::min(knee, most / 2.0);

    const double beyondRest = in.reach - rest;
    const double started = roundedPositivePart(beyondRest - knee, knee);
    const double lengthening = most - roundedPositivePart(most - started, capKnee);
    const double gap = smoothGap(beyondRest, width);

    TwoBoneOutput out;
    if (gap < 0.0) {
        two_bone_poses::setAngles(out, lawOfCosinesAngles(in.reach, b1, b2));
        out.region = TwoBoneRegion::bent;
    } else if (gap > 0.0) {
        const double upper = b1 + lengthening / 2.0;
        const double middle = b2 + lengthening / 2.0;
        two_bone_poses::setAngles(out, lawOfCosinesAngles(upper + middle - gap, upper, middle));
        out.region = TwoBoneRegion::soft;
    } else {
        // Straight: the triangle would give angles of rounding alone.
        out.region = lengthening < most ? TwoBoneRegion::stretching : TwoBoneRegion::capped;
    }
    if (out.region == TwoBoneRegion::capped) {
        // Today's capped pose, to the bit.
        out.middleOffset = (in.stretch - 1.0) * in.upperLength + most / 2.0;
        out.endOffset = (in.stretch - 1.0) * in.middleLength + most / 2.0;
    } else {
        out.middleOffset = (in.stretch - 1.0) * in.upperLength + lengthening / 2.0;
        out.endOffset = (in.stretch - 1.0) * in.middleLength + lengthening / 2.0;
    }
    return out;
}

TwoBoneLimits smoothTwoBoneLimits(double restChain, double stretch, double autoStretch, double maxStretch) noexcept {
    const double rest = stretch * restChain;
    const bool finite =
        std::isfinite(restChain) && std::isfinite(stretch) && std::isfinite(autoStretch) && std::isfinite(maxStretch);
    if (!finite || !(rest > 0.0)) return twoBoneLimits(restChain, stretch, autoStretch, maxStretch);
    const double autoShare = std::max(autoStretch, 0.0) * rest;
    const double most = std::max((stretch + autoStretch) * restChain * maxStretch, 0.0);
    const double width = std::min(kSmoothSoftWidthShare * autoShare, kSmoothSoftWidthMostShare * rest);
    const double knee = kSmoothLengtheningKneeShare * autoShare;
    const double capKnee = std::min(knee, most / 2.0);
    // The lengthening is at its most once the rounded start has reached most + capKnee: beyond R,
    // the start is x^2 / (4 knee) up to x = 2 knee and x - knee from there.
    const double full = most + capKnee;
    double beyondRest = full;
    if (knee > 0.0) beyondRest = full >= knee ? full + knee : 2.0 * std::sqrt(knee * full);
    TwoBoneLimits limits;
    limits.restReach = rest;
    limits.stretchStart = rest;
    limits.cap = rest + beyondRest;
    limits.softEnd = std::min(rest + kSmoothStraightAfterWidths * width, limits.cap);
    return limits;
}

}  // namespace qm
