// Where the hand of the two-bone limb may land, worked out from the geometry of the chain alone.
//
// The root aims its +Z at the controller and the two bones bend in a plane through that axis, so
// the hand always lies on the line from the root towards the controller. How far along it lies
// depends on the distance d to the controller and the chain of rest length L = upper + lower:
//
// - The limb follows: the hand reaches d. Near full extension the soft solve may keep it a little
//   short of (or past) the controller, by at most autoStretch * d; and between the chain's
//   Stretch-scaled length s*L and its length at Stretch + autoStretch the chain lies straight at
//   s*L, short by at most autoStretch * L. Closer in than the folded limb, s*|upper - lower|, the
//   hand stays at that folded length.
// - The limb is capped: once d exceeds the chain at Stretch + autoStretch lengthened by maxStretch
//   of itself, (s + autoStretch) * L * (1 + maxStretch), the straight limb is each bone at its
//   Stretch-scaled length plus half of that largest lengthening, s*L + (s + autoStretch)*L*maxStretch,
//   and the hand falls short of the controller by d minus that.
#pragma once

#include <gtest/gtest.h>

#include "standin/scene_types.h"

namespace geometry_test {

struct LimbSettings {
    double upperLength = 1.0;  // rest lengths of the two limb bones
    double lowerLength = 1.0;
    double stretch = 1.0;  // the "Stretch" value
    double autoStretch = 0.001;
    double maxStretch = 0.4;
};

enum class Reach { Follows, Capped, Undecided };

// Single-precision keys and matrices place the hand to about this fraction of the distance.
inline constexpr double kRelativeRounding = 1e-4;

double restChainLength(const LimbSettings& limb);
double capDistance(const LimbSettings& limb);
double cappedLength(const LimbSettings& limb);
double foldedLength(const LimbSettings& limb);

// Undecided within a hair of the cap, where rounding may tip the solver either way.
Reach classify(const LimbSettings& limb, double distance);

// The hand against the line from root to controller, for a distance classified as Follows or
// Capped.
testing::AssertionResult handLandsAsTheLimbAllows(const LimbSettings& limb, Reach reach, const standin::Vec3& root,
                                                  const standin::Vec3& controller, const standin::Vec3& hand);

double distance(const standin::Vec3& a, const standin::Vec3& b);

}  // namespace geometry_test
