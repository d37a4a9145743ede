#include "cli/run/evaluation_run.h"

#include <cmath>
#include <utility>

#include "cli/text/command_error.h"
#include "cli/session/host_session.h"
#include "cli/text/progress_bar.h"
#include "host/host_types.h"

namespace qm_cli {

namespace {

double distance(const standin::Vec3& a, const standin::Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

LimbPose poseAt(standin::Host& host, const LimbChain& chain, double time) {
    const standin::Scene& scene = host.scene();
    LimbPose pose;
    for (const standin::ItemId item : {chain.root, chain.upper, chain.middle, chain.end}) {
        if (item != standin::kNone) pose.joints.push_back(host.worldPosition(item, time));
    }
    // A bone points along its own +Z.
    if (chain.end != standin::kNone && scene.kind(chain.end) == standin::ItemKind::Bone) {
        const standin::Vec3 tip{0.0, 0.0, scene.restLength(chain.end)};
        pose.joints.push_back(standin::transformPoint(tip, host.worldMatrix(chain.end, time)));
    }
    if (chain.controller != standin::kNone) {
        pose.controller = host.worldPosition(chain.controller, time);
        pose.hasController = true;
    }
    return pose;
}

// Fills the sample in place, so that a reused one keeps its storage.
void sampleInstance(standin::Host& host, const HandlerInstance& instance, const InstanceSettings& settings, double time,
                    SampleDetail detail, InstanceSample& sample) {
    const standin::Scene& scene = host.scene();
    sample.rotation = host.parameter(instance.item, HOST_PARAM_ROTATION, time);

    const SolverChannelSet channels = findSolverChannels(scene, instance.item);
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        sample.keys[i] = keyAt(scene, channels.envelopes[i], time);
    if (detail == SampleDetail::Keys) return;

    sample.stretch = 1.0;
    if (channels[SolverChannel::Stretch] != standin::kNone)
        sample.stretch = scene.envelopeValue(channels[SolverChannel::Stretch], time);
    sample.chain = limbChainOf(host, instance.id, instance.item);
    sample.pose = poseAt(host, sample.chain, time);
    sample.reach = 0.0;
    sample.endToController.reset();
    sample.capped = false;
    if (sample.pose.hasController) {
        const standin::Vec3 rootPosition = host.worldPosition(instance.item, time);
        sample.reach = distance(sample.pose.controller, rootPosition);
        if (sample.chain.complete) {
            const standin::Vec3 endPosition = host.worldPosition(sample.chain.end, time);
            sample.endToController = distance(endPosition, sample.pose.controller);
            const StretchLimits limits =
                stretchLimits(sample.chain.restLength(), sample.stretch, settings.autoStretch, settings.maxStretch);
            sample.capped = isCapped(sample.reach, limits);
        }
    }
}

}  // namespace

RunRecord streamRun(standin::Host& host, const std::vector<double>& times, const std::vector<std::string>& trackedNames,
                    const std::string& progressLabel, SampleDetail detail, const SampleSink& sink) {
    RunRecord record;
    record.fps = host.scene().fps();
    record.instances = handlerInstances(host);
    for (const HandlerInstance& instance : record.instances) {
        const auto settings = readInstanceSettings(host, instance.id);
        if (!settings)
            throw CommandError("the handler instance on \"" + instance.itemName + "\" does not save its data block");
        record.settings.push_back(*settings);
    }
    for (const std::string& name : trackedNames) {
        bool seen = false;
        for (const std::string& earlier : record.trackedNames)
            seen = seen || earlier == name;
        if (seen) continue;
        record.trackedItems.push_back(requireItem(host.scene(), name));
        record.trackedNames.push_back(name);
    }

    // A bar with nothing to count does not show.
    ProgressBar progress(progressLabel, progressLabel.empty() ? 0 : times.size());
    TimeSample sample;
    sample.instances.resize(record.instances.size());
    sample.tracked.resize(record.trackedItems.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double time = times[i];
        host.evaluate(time);
        sample.time = time;
        for (std::size_t k = 0; k < record.instances.size(); ++k)
            sampleInstance(host, record.instances[k], record.settings[k], time, detail, sample.instances[k]);
        for (std::size_t t = 0; t < record.trackedItems.size(); ++t)
            sample.tracked[t] = host.worldPosition(record.trackedItems[t], time);
        sink(record, sample);
        progress.update(i + 1);
    }
    progress.finish();
    return record;
}

RunRecord evaluateRun(standin::Host& host, const std::vector<double>& times,
                      const std::vector<std::string>& trackedNames, const std::string& progressLabel) {
    std::vector<TimeSample> samples;
    samples.reserve(times.size());
    RunRecord record = streamRun(host, times, trackedNames, progressLabel, SampleDetail::Full,
                                 [&samples](const RunRecord&, const TimeSample& sample) { samples.push_back(sample); });
    record.samples = std::move(samples);
    return record;
}

}  // namespace qm_cli
