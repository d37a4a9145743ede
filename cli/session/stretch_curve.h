// The solver's answer for every distance to the controller, computed by the plug-in itself: a
// small rig is built in a stand-in host, the controller is put at each distance in turn and the
// keys the handler writes are read back.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cli/session/solver_channel_set.h"
#include "cli/session/stretch_limits.h"
#include "record/product_names.h"

namespace qm_cli {

struct CurveSettings {
    double len0 = 1.0;  // rest length of the upper bone
    double len1 = 1.0;  // rest length of the middle bone
    double stretch = 1.0;
    double autoStretch = qm::kDefaultAutoStretch;
    double maxStretch = qm::kDefaultMaxStretch;
    bool smoothBeside = false;  // also solve with Smooth Hand-over on, at the same distances
};

struct CurvePoint {
    double distance = 0.0;
    std::array<double, kOutputChannelCount> keys{};  // AngleArm1, AngleArm2 (radians), ZPosArm2, ZPosArm3
};

struct StretchCurve {
    CurveSettings settings;  // autoStretch and maxStretch as the instance holds them (single precision)
    StretchLimits limits;
    std::vector<CurvePoint> points;  // by increasing distance
    std::vector<CurvePoint> smoothPoints;  // the same distances with Smooth Hand-over on; empty unless asked for
};

struct DistanceBand {
    double low = 0.0;
    double high = 0.0;  // equal to low: empty
};

// The distances where the limb, as the plug-in solved it, lengthens while it stays bent: from
// where it starts to lengthen to the last distance below the cap that the keys show bent. Empty
// when that is narrower than a thousandth of the cap: the soft bend fades within about half a
// scene unit (ln 5 / pi) of excess, so bones of hundreds of units keep none worth showing.
DistanceBand softlyBentBand(const StretchCurve& curve);

// Throws CommandError for settings that are no finite numbers, bone lengths shorter than the
// plug-in binds (qm::shortestBone), a Stretch that is not positive, stretch settings that are negative or
// beyond single precision.
void checkCurveSettings(const CurveSettings& settings);
// Also throws for limits too large to plot, or a plug-in that does not bind the rig.
// Distances from 0 to a quarter beyond the cap, with the limits themselves among them.
StretchCurve computeStretchCurve(const std::string& pluginPath, const CurveSettings& settings,
                                 std::size_t sampleCount = 801);

}  // namespace qm_cli
