// The band of the stretch curve where the limb lengthens and still bends, from the plug-in's own
// keys, against where the geometry puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cli/session/stretch_curve.h"

namespace qm_cli {
namespace {

// Past the point where lengthening starts (excess 0), the limb bends while the soft falloff
// exp(-pi |excess|) - 0.2 is positive, and while the excess is below 0.3 of the rest chain and
// the limb is not capped.
double bandEnd(const StretchLimits& limits, double restChain) {
    const double fade = std::log(5.0) / std::numbers::pi;
    return limits.stretchStart + std::min({fade, 0.3 * restChain, limits.cap - limits.stretchStart});
}

TEST(StretchBand, EndsWhereTheSoftBendFades) {
    struct Case {
        double len0, len1, maxStretch;
    };
    for (const Case c : {Case{1.0, 0.8, 0.4}, Case{0.45, 0.42, 0.25}, Case{1.0, 1.0, 0.1}}) {
        SCOPED_TRACE(c.len0 + c.len1);
        CurveSettings settings;
        settings.len0 = c.len0;
        settings.len1 = c.len1;
        settings.maxStretch = c.maxStretch;
        const StretchCurve curve = computeStretchCurve(QM_PLUGIN_PATH, settings, 4001);
        const DistanceBand band = softlyBentBand(curve);
        const double step = curve.points.back().distance / 4000.0;
        EXPECT_DOUBLE_EQ(band.low, curve.limits.stretchStart);
        EXPECT_NEAR(band.high, bandEnd(curve.limits, c.len0 + c.len1), 1.01 * step);
    }
}

TEST(StretchBand, IsEmptyWhereNoBendShows) {
    CurveSettings longBones;  // the bend fades within half a unit of hundreds
    longBones.len0 = 300.0;
    longBones.len1 = 240.0;
    CurveSettings noStretch;  // capped as soon as it would lengthen
    noStretch.maxStretch = 0.0;
    for (const CurveSettings& settings : {longBones, noStretch}) {
        const DistanceBand band = softlyBentBand(computeStretchCurve(QM_PLUGIN_PATH, settings));
        EXPECT_EQ(band.high, band.low) << settings.len0 << " " << settings.maxStretch;
    }
}

}  // namespace
}  // namespace qm_cli
