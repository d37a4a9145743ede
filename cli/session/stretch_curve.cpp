/*
 * Samples the plug-in's two-bone solve over distance. computeStretchCurve checks the settings,
 * derives the limits and picks the distances; solvedPoints then builds a rig in a fresh host,
 * moves the controller to each distance and reads the output keys back. When the smooth variant is
 * asked for, the same distances go through a second host, so both point lists match index by
 * index. softlyBentBand works on the finished curve and needs no host.
 */
#include "cli/session/stretch_curve.h"

#include <algorithm>
#include <cmath>

#include "cli/text/command_error.h"
#include "cli/session/host_session.h"
#include "cli/session/instance_settings.h"
#include "cli/text/number_text.h"
#include "cli/session/option_checks.h"
#include "record/product_names.h"
#include "standin/host.h"

namespace qm_cli {

namespace {

constexpr double kEvaluationTime = 0.0;
constexpr double kEndBoneShare = 0.25;  // the end bone's length, as a share of the limb

// The plug-in binds no bone shorter than this; exactly this length binds.
using qm::kShortestBone;

void requireBoneLength(double length, const char* option) {
    requireFinite(length, option);
    // Zero and negative lengths get a message of their own before the shortest-bone limit is
    // mentioned.
    if (!(length > 0.0)) throw CommandError(std::string(option) + " must be greater than 0, not " + shortest(length));
    if (length < kShortestBone)
        throw CommandError(std::string(option) + " must be at least " + shortest(kShortestBone) +
                           ", the shortest bone the plug-in binds, not " + shortest(length));
}

constexpr const char* kEndName = "End";

struct CurveRig {
    standin::ItemId root = standin::kNone;
    standin::ItemId controller = standin::kNone;
    standin::InstanceId instance = 0;
};

// Root object at the origin with its three bones along +Z, and the controller at the top level,
// found by the handler's naming rule: nothing is selected, so the search covers the whole scene.
CurveRig buildRig(standin::Host& host, const CurveSettings& settings, bool smoothHandover) {
    standin::Scene& scene = host.scene();
    CurveRig rig;
    rig.root = scene.createItem(standin::ItemKind::Object, "Root");
    const standin::ItemId upper = scene.createBone(rig.root, "Upper", standin::kNone, settings.len0);
    const standin::ItemId middle = scene.createBone(rig.root, "Middle", upper, settings.len1);
    // The end bone has a length of its own but is no part of the limb's: with limb bones of 1 and
    // 1 it is 0.5 long. Below, each child is placed at its parent's rest length, so that the bones
    // join end to end.
    const standin::ItemId end =
        scene.createBone(rig.root, kEndName, middle, kEndBoneShare * (settings.len0 + settings.len1));
    scene.setParam(middle, standin::Param::Position, {0.0, 0.0, settings.len0});
    scene.setParam(end, standin::Param::Position, {0.0, 0.0, settings.len1});
    rig.controller = scene.createItem(standin::ItemKind::Object, std::string(kEndName) + qm::kControllerSuffix);
    scene.clearSelection();

    std::string error;
    rig.instance = host.applyHandler(rig.root, kHandlerServer, error, false);
    if (rig.instance == 0) throw CommandError("cannot apply the handler to the curve's rig: " + error);
    writeStretchSettings(host, rig.instance, settings.autoStretch, settings.maxStretch);
    if (smoothHandover) writeSmoothHandover(host, rig.instance, true);

    const SolverChannelSet channels = findSolverChannels(scene, rig.root);
    if (channels[SolverChannel::Stretch] == standin::kNone)
        throw CommandError("the plug-in did not bind the curve's rig (no Stretch channel)");
    // Stretch is an input of the solve, unlike the output channels read back later. Its key sits
    // at the time that solvedPoints evaluates.
    scene.setKeys(channels[SolverChannel::Stretch], {standin::KeyData{kEvaluationTime, settings.stretch}});
    return rig;
}

std::vector<double> sampleDistances(const StretchLimits& limits, double restLength, std::size_t count) {
    // The second term wins when the cap is shorter than the rest length: a cap of 1 with a rest
    // length of 2 gives max(1.25, 1.5) = 1.5. The samples therefore reach visibly past even a very
    // small cap.
    const double last = std::max(limits.cap * 1.25, limits.cap + 0.25 * restLength);
    std::vector<double> distances;
    // Room for the even samples and for four limits with two entries each. The division by count -
    // 1 below needs a count of at least 2, which the caller ensures.
    distances.reserve(count + 8);
    for (std::size_t i = 0; i < count; ++i)
        distances.push_back(last * static_cast<double>(i) / static_cast<double>(count - 1));
    // The behaviour changes at the limits: sample them and just past them.
    for (const double at : {limits.restReach, limits.stretchStart, limits.softEnd, limits.cap}) {
        distances.push_back(at);
        // The nudge grows with the distance but is at least 1e-9: a limit of 0.5 is followed by
        // 0.5 + 1e-9, one of 4 by 4 + 4e-9. Without the floor, a limit of 0 would get no second
        // sample.
        distances.push_back(at + std::max(std::fabs(at), 1.0) * 1e-9);
    }
    // Sorting comes first because std::unique drops only neighbouring duplicates. Limits that
    // coincide with each other or with an even sample are kept once, so the result can hold fewer
    // than count + 8 distances.
    std::sort(distances.begin(), distances.end());
    distances.erase(std::unique(distances.begin(), distances.end()), distances.end());
    return distances;
}

// The keys the plug-in writes at each distance, in a rig of its own.
std::vector<CurvePoint> solvedPoints(const std::string& pluginPath, const CurveSettings& settings, bool smoothHandover,
                                     const std::vector<double>& distances) {
    // A host for each call keeps the keys and settings of the plain run out of the smooth one.
    standin::Host host;
    openPlugin(host, pluginPath);
    const CurveRig rig = buildRig(host, settings, smoothHandover);
    std::vector<CurvePoint> points;
    standin::Scene& scene = host.scene();
    for (const double distance : distances) {
        // The controller's position, the evaluation and the reading of keys must share one time,
        // since keyAt finds only a key at exactly that time.
        scene.setParam(rig.controller, standin::Param::Position, {0.0, 0.0, distance}, kEvaluationTime);
        host.evaluate(kEvaluationTime);
        const SolverChannelSet channels = findSolverChannels(scene, rig.root);
        CurvePoint point;
        point.distance = distance;
        // The output channels come first in SolverChannel, so i serves as channel, envelope index
        // and slot in keys. softlyBentBand relies on this when it reads keys[1] as AngleArm2.
        for (std::size_t i = 0; i < kOutputChannelCount; ++i) {
            const auto key = keyAt(scene, channels.envelopes[i], kEvaluationTime);
            if (!key)
                throw CommandError("the plug-in wrote no key into " +
                                   std::string(solverChannelName(static_cast<SolverChannel>(i))));
            point.keys[i] = *key;
        }
        points.push_back(point);
    }
    return points;
}

// A bend this small is a straight limb in the keys' single precision.
constexpr double kLeastBend = 1e-6;
// A band narrower than this share of the cap does not show, and is not claimed.
constexpr double kLeastBandShare = 1e-3;

}  // namespace

// Finiteness is tested before sign, so NaN is reported as not finite. The two stretch settings may
// be 0 and must fit a float because they pass through the data block; Stretch must be above 0 and
// reaches the rig as a key instead.
void checkCurveSettings(const CurveSettings& settings) {
    requireBoneLength(settings.len0, "--len0");
    requireBoneLength(settings.len1, "--len1");
    requireFinite(settings.stretch, "--stretch");
    requireSinglePrecision(settings.autoStretch, "--auto-stretch");
    requireSinglePrecision(settings.maxStretch, "--max-stretch");
    if (!(settings.stretch > 0.0))
        throw CommandError("--stretch must be greater than 0, not " + shortest(settings.stretch));
    if (settings.autoStretch < 0.0)
        throw CommandError("--auto-stretch must not be negative, not " + shortest(settings.autoStretch));
    if (settings.maxStretch < 0.0)
        throw CommandError("--max-stretch must not be negative, not " + shortest(settings.maxStretch));
}

StretchCurve computeStretchCurve(const std::string& pluginPath, const CurveSettings& settings,
                                 std::size_t sampleCount) {
    checkCurveSettings(settings);
    StretchCurve curve;
    curve.settings = settings;
    // The instance holds what its data block gave it: the settings in single precision.
    curve.settings.autoStretch = static_cast<float>(settings.autoStretch);
    curve.settings.maxStretch = static_cast<float>(settings.maxStretch);
    const double restLength = settings.len0 + settings.len1;
    // Uses the rounded settings, so that the limits agree with what the instance solves with: 0.4
    // enters as about 0.400000006.
    curve.limits =
        stretchLimits(restLength, curve.settings.stretch, curve.settings.autoStretch, curve.settings.maxStretch);
    // Doubling leaves headroom for samples a quarter beyond the cap. A cap that is already
    // infinite or NaN fails here too.
    if (!std::isfinite(curve.limits.cap * 2.0))
        throw CommandError("the bone lengths and stretch settings are too large to plot");

    // A sampleCount of 0 or 1 is raised to 2, which gives at least both ends of the span.
    const std::vector<double> distances =
        sampleDistances(curve.limits, restLength, std::max<std::size_t>(sampleCount, 2));
    curve.points = solvedPoints(pluginPath, settings, false, distances);
    // The smooth run is sampled around the plain solve's limits, and curve.limits describes the
    // plain solve only.
    if (settings.smoothBeside) curve.smoothPoints = solvedPoints(pluginPath, settings, true, distances);
    return curve;
}

// Reads curve.points alone, not the smooth points. The band starts out empty at stretchStart and
// is widened by the points found bent.
DistanceBand softlyBentBand(const StretchCurve& curve) {
    const StretchLimits& limits = curve.limits;
    DistanceBand band{limits.stretchStart, limits.stretchStart};
    for (const CurvePoint& p : curve.points) {
        // Points come by increasing distance, so the last match leaves the farthest bent one in
        // band.high. The cap itself still counts; stretchStart does not.
        if (p.distance > limits.stretchStart && p.distance <= limits.cap && p.keys[1] > kLeastBend)
            band.high = p.distance;
    }
    // With a cap of 2.4 the threshold is 0.0024, so a band 0.002 wide collapses to an empty one.
    if (band.high - band.low < kLeastBandShare * limits.cap) band.high = band.low;
    return band;
}

}  // namespace qm_cli
