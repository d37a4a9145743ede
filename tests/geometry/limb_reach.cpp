/*
 * Checks where the hand landed against what the limb's lengths and stretch settings allow. A
 * caller measures the distance from root to controller, classifies it, leaves out Undecided
 * results and passes the rest to the landing check. The cap distance comes from the solver's own
 * limits, while the expected hand distances are computed here.
 */
#include "limb_reach.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "solver/two_bone_job.h"

namespace geometry_test {

using standin::Vec3;

namespace {

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// The tolerance is a flat 1e-4 up to distance 1 and grows beyond it: distance 5 allows 5e-4.
double rounding(double distanceToController) { return kRelativeRounding * std::max(1.0, distanceToController); }

}  // namespace

double distance(const Vec3& a, const Vec3& b) { return length(minus(a, b)); }

double restChainLength(const LimbSettings& limb) { return limb.upperLength + limb.lowerLength; }

double capDistance(const LimbSettings& limb) {
    return qm::twoBoneLimits(restChainLength(limb), limb.stretch, limb.autoStretch, limb.maxStretch).cap;
}

double cappedLength(const LimbSettings& limb) {
    const double upper = limb.stretch * limb.upperLength;
    const double lower = limb.stretch * limb.lowerLength;
    // With the default settings this is 1.001 * 2 * 0.4 = 0.8008; each bone gets half, 1.4004, and
    // the limb measures 2.8008.
    const double mostLengthening = (limb.stretch + limb.autoStretch) * restChainLength(limb) * limb.maxStretch;
    return (upper + mostLengthening / 2.0) + (lower + mostLengthening / 2.0);
}

double foldedLength(const LimbSettings& limb) { return limb.stretch * std::fabs(limb.upperLength - limb.lowerLength); }

Reach classify(const LimbSettings& limb, double d) {
    const double cap = capDistance(limb);
    if (std::fabs(d - cap) <= 1e-7 * std::max(1.0, cap)) return Reach::Undecided;
    return d > cap ? Reach::Capped : Reach::Follows;
}

testing::AssertionResult handLandsAsTheLimbAllows(const LimbSettings& limb, Reach reach, const Vec3& root,
                                                  const Vec3& controller, const Vec3& hand) {
    const Vec3 aim = minus(controller, root);
    const double d = length(aim);
    const Vec3 fromRoot = minus(hand, root);
    // With the controller on the root there is no aim direction, so along is 0 and the hand's
    // whole offset counts as across.
    const double along = d > 0.0 ? dot(fromRoot, aim) / d : 0.0;
    // Rounding can push the difference just below zero, which would make the square root NaN.
    const double across = std::sqrt(std::max(0.0, dot(fromRoot, fromRoot) - along * along));

    double expected = 0.0;
    double allowed = rounding(d);
    if (reach == Reach::Capped) {
        expected = cappedLength(limb);
    } else {
        expected = std::max(d, foldedLength(limb));
        // Only a following limb gets this extra slack: at distance 1 with the default settings,
        // 0.001 * 2 raises the allowance from 0.0001 to 0.0021.
        allowed += limb.autoStretch * std::max(d, restChainLength(limb));
    }
    const bool onLine = across <= rounding(d);
    const bool atDistance = std::fabs(along - expected) <= allowed;
    if (onLine && atDistance) return testing::AssertionSuccess();

    std::ostringstream why;
    why.precision(10);
    why << (reach == Reach::Capped ? "capped" : "following") << " limb (upper " << limb.upperLength << ", lower "
        << limb.lowerLength << ", stretch " << limb.stretch << ", autoStretch " << limb.autoStretch << ", maxStretch "
        << limb.maxStretch << "), controller at " << d << ": hand " << along << " along the aim (expected " << expected
        << " +- " << allowed << "), " << across << " off it; " << distance(hand, controller) << " from the controller";
    return testing::AssertionFailure() << why.str();
}

}  // namespace geometry_test
