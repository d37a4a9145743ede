// Evaluating a scene over a list of times and collecting what every handler instance did.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/session/handler_instances.h"
#include "cli/session/instance_settings.h"
#include "cli/session/limb_chain.h"
#include "cli/session/solver_channel_set.h"
#include "cli/session/stretch_limits.h"
#include "cli/session/time_range.h"
#include "standin/host.h"

namespace qm_cli {

// World positions along the limb at one time: root, upper bone, middle bone (elbow), end item
// (wrist) and the end bone's tip; the chain's joints that exist, in that order.
struct LimbPose {
    std::vector<standin::Vec3> joints;
    standin::Vec3 controller;
    bool hasController = false;
};

// What a sample holds: the root's rotation and the output keys only, or all of InstanceSample.
enum class SampleDetail { Keys, Full };

struct InstanceSample {
    standin::Vec3 rotation;  // the root's heading, pitch, bank after the handlers ran (radians)
    // The keys of AngleArm1, AngleArm2, ZPosArm2, ZPosArm3 at exactly the time; none when the
    // envelope or the key is missing (the rig is not bound).
    std::array<std::optional<double>, kOutputChannelCount> keys;
    // The rest is filled with SampleDetail::Full only.
    LimbChain chain;
    double stretch = 1.0;  // the Stretch envelope's value at the time
    double reach = 0.0;  // distance from the root to the controller
    // Distance from the end item to the controller, when the chain is complete.
    std::optional<double> endToController;
    bool capped = false;  // the controller is beyond what the limb may lengthen to
    LimbPose pose;
    // The "IKFKBlend" envelope's value at the time, clamped to 0..1 as the solver reads it; none
    // without the envelope.
    std::optional<double> blend;
    standin::Vec3 ownRotation;  // the root's keyed heading, pitch, bank, which the blend mixes in
    // Distance from the end item to where the solve puts it under the root's rotation as it is:
    // the controller's distance along the root's +Z. The same as endToController where the
    // root aims at the controller; it differs by what the blend turns the root away.
    std::optional<double> endToAim;
};

struct TimeSample {
    double time = 0.0;
    std::vector<InstanceSample> instances;  // as RunRecord::instances
    std::vector<standin::Vec3> tracked;  // as RunRecord::trackedItems
};

struct RunRecord {
    double fps = 30.0;  // the scene's
    std::vector<HandlerInstance> instances;
    std::vector<InstanceSettings> settings;  // as instances
    std::vector<std::string> trackedNames;
    std::vector<standin::ItemId> trackedItems;
    std::vector<TimeSample> samples;  // empty for streamRun
};

// Receives each time's sample as soon as it is taken; the sample is reused for the next time.
using SampleSink = std::function<void(const RunRecord& record, const TimeSample& sample)>;
// Receives the samples of consecutive times, a block of them at a time; they are reused after.
using BlockSink = std::function<void(const RunRecord& record, std::span<const TimeSample> samples)>;

// Evaluates the host's scene at each time of the pre-roll, then at each of its times in turn, and
// hands every sample of those to the sink, keeping none: the record returned has no samples (a
// scene without handler instances gives samples without instances). The pre-roll leaves no trace:
// at its end, the output channels' keys before the first time are again the ones the scene had.
// Throws CommandError, before anything is evaluated, when a tracked name names no item. Shows a
// progress bar with the label, none for an empty label.
// With jobs > 1, the host's independent groups of instances (Host::independentGroups) are
// evaluated on up to that many threads, each group's times in order; the samples, the scene's
// keys and the host's evaluation at the end are bit for bit those of one thread. The sink still
// gets the samples in time order, on the calling thread, but the host is then evaluated at some
// later time: a sink that asks the host about the sample's time needs jobs 1.
RunRecord streamRun(standin::Host& host, const EvaluationTimes& times, const std::vector<std::string>& trackedNames,
                    const std::string& progressLabel, SampleDetail detail, const SampleSink& sink, unsigned jobs = 1);

// The most times in a block of streamRunBlocks.
inline constexpr std::size_t kRunBlockTimes = 32;

// As streamRun, the samples handed over in blocks of consecutive times (kRunBlockTimes at most),
// also with jobs 1: for a sink that does not ask the host about a sample's time.
RunRecord streamRunBlocks(standin::Host& host, const EvaluationTimes& times,
                          const std::vector<std::string>& trackedNames, const std::string& progressLabel,
                          SampleDetail detail, const BlockSink& sink, unsigned jobs = 1);

// As streamRun with SampleDetail::Full, keeping every sample in the record.
RunRecord evaluateRun(standin::Host& host, const EvaluationTimes& times, const std::vector<std::string>& trackedNames,
                      const std::string& progressLabel, unsigned jobs = 1);

}  // namespace qm_cli
