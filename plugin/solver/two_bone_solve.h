// The two-bone solve with soft and capped stretching, on plain numbers. Inline: the limb solve
// calls it on every evaluation, and a call would hand its input and output through memory.
#pragma once

#include <cmath>

#include "solver/triangle_angles.h"
#include "solver/two_bone_job.h"

namespace qm {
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
    if (chainLength(in.upperLength, in.middleLength, softStretchShare) > excess) {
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
    const bool surelyNearStraight = cosine > surelyNearStraightCosine;
    const double bend = surelyNearStraight ? 0.0 : std::acos(cosine);
    TwoBoneOutput out;
    if (surelyNearStraight || bend < nearStraightBend) {
        const double shortening = !surelyNearStraight && std::fabs(nearStraightBend - bend) < nearStraightTolerance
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

}  // namespace qm
