/*
 * Steps the host through a run's times and turns what each handler instance and tracked item did
 * into samples. The public functions differ in how samples leave (singly, in blocks, or kept in
 * the record), and all of them go through runWithSink. That reads the settings and resolves the
 * tracked names first, then evaluates the pre-roll's times and the run's, passing samples to the
 * sink in time order. With several jobs the calling thread evaluates alone until the scene's
 * structure settles, and runInLanes takes the remaining times. Last, the keys that the output
 * envelopes had before the first sampled time are put back.
 */
#include "cli/run/evaluation_run.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "cli/run/lane_run.h"
#include "cli/text/command_error.h"
#include "cli/session/host_session.h"
#include "cli/text/progress_bar.h"
#include "host/host_types.h"

namespace qm_cli {

namespace {

double distance(const standin::Vec3& a, const standin::Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Joints that the chain lacks are left out, not filled with a placeholder, so an index names a
// particular joint only when the chain is whole. A full chain of bones gives five: four items and
// the tip.
LimbPose poseAt(standin::Host& host, const LimbChain& chain, double time) {
    const standin::Scene& scene = host.scene();
    LimbPose pose;
    for (const standin::ItemId item : {chain.root, chain.upper, chain.middle, chain.end}) {
        if (item != standin::kNone) pose.joints.push_back(host.worldPosition(item, time));
    }
    // A bone points along its own +Z.
    if (chain.end != standin::kNone && scene.kind(chain.end) == standin::ItemKind::Bone) {
        // The tip is given in the end bone's own space: a rest length of 0.1 makes it (0, 0, 0.1),
        // which the world matrix then places.
        const standin::Vec3 tip{0.0, 0.0, scene.restLength(chain.end)};
        pose.joints.push_back(standin::transformPoint(tip, host.worldMatrix(chain.end, time)));
    }
    if (chain.controller != standin::kNone) {
        pose.controller = host.worldPosition(chain.controller, time);
        pose.hasController = true;
    }
    return pose;
}

// The point at that distance from the root along its world +Z.
standin::Vec3 alongRootAxis(standin::Host& host, standin::ItemId root, const standin::Vec3& rootPosition, double length,
                            double time) {
    const standin::Vec3 axis = standin::transformDirection({0.0, 0.0, 1.0}, host.worldMatrix(root, time));
    const double norm = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Negated so that a NaN norm leaves here too; a zero one would divide by zero below.
    if (!(norm > 0.0)) return rootPosition;
    // Scale in the matrix can change the axis's length, so it is divided out: for a length of 3
    // and an axis 2 long, k is 1.5 and the point lies 3 from the root.
    const double k = length / norm;
    return {rootPosition.x + k * axis.x, rootPosition.y + k * axis.y, rootPosition.z + k * axis.z};
}

// An instance's solver channels, found again only when the scene's structure changed: a search by
// name, for every instance at every time, is more than the rest of its sample.
struct KnownChannels {
    std::uint64_t structure = 0;  // structure revisions start at 1
    SolverChannelSet channels;

    // The item is not remembered, so one KnownChannels must be asked about the same item every
    // time; another item at an unchanged revision would get the first one's channels.
    const SolverChannelSet& of(const standin::Scene& scene, standin::ItemId item) {
        if (structure != scene.structureRevision()) {
            channels = findSolverChannels(scene, item);
            structure = scene.structureRevision();
        }
        return channels;
    }
};

// Fills the sample in place, so that a reused one keeps its storage.
void sampleInstance(standin::Host& host, const HandlerInstance& instance, const InstanceSettings& settings, double time,
                    SampleDetail detail, KnownChannels& known, InstanceSample& sample) {
    // The host must already be evaluated at this time, for this instance at least: the rotation,
    // the keys and the positions are read as the handlers left them.
    const standin::Scene& scene = host.scene();
    sample.rotation = host.parameter(instance.item, HOST_PARAM_ROTATION, time);

    const SolverChannelSet& channels = known.of(scene, instance.item);
    // The output channels come first in the set's envelopes, so one index serves both arrays.
    for (std::size_t i = 0; i < kOutputChannelCount; ++i)
        sample.keys[i] = keyAt(scene, channels.envelopes[i], time);
    // The fields below keep what they held, which in a run is the blank sample's defaults, since
    // the detail is the same for all its times.
    if (detail == SampleDetail::Keys) return;

    sample.stretch = 1.0;
    if (channels[SolverChannel::Stretch] != standin::kNone)
        sample.stretch = scene.envelopeValue(channels[SolverChannel::Stretch], time);
    sample.chain = limbChainOf(host, instance.id, instance.item);
    sample.pose = poseAt(host, sample.chain, time);
    // The sample may still hold another time's values. Without these resets, a time with no
    // controller or an incomplete chain would show the distances and the cap of that earlier time.
    sample.reach = 0.0;
    sample.endToController.reset();
    sample.endToAim.reset();
    sample.capped = false;
    sample.blend.reset();
    if (channels[SolverChannel::IKFKBlend] != standin::kNone)
        sample.blend = std::clamp(scene.envelopeValue(channels[SolverChannel::IKFKBlend], time), 0.0, 1.0);
    sample.ownRotation = scene.keyedParam(instance.item, standin::Param::Rotation, time);
    if (sample.pose.hasController) {
        const standin::Vec3 rootPosition = host.worldPosition(instance.item, time);
        sample.reach = distance(sample.pose.controller, rootPosition);
        if (sample.chain.complete) {
            const standin::Vec3 endPosition = host.worldPosition(sample.chain.end, time);
            sample.endToController = distance(endPosition, sample.pose.controller);
            // The aimed point has the controller's reach but the root's direction. With a reach of
            // 2 and the end item exactly on the controller, endToController is 0, while a root
            // turned 90 degrees away gives an endToAim of about 2.83.
            sample.endToAim =
                distance(endPosition, alongRootAxis(host, instance.item, rootPosition, sample.reach, time));
            // Needs the stretch read above, so that must stay ahead of this.
            const StretchLimits limits = stretchLimits(sample.chain.restLength(), sample.stretch, settings);
            sample.capped = isCapped(sample.reach, limits);
        }
    }
}

// The output channels' keys before a time, as the scene holds them before a pre-roll writes its
// own there, to be put back once the run is done.
class OutputKeysBefore {
public:
    // To be built before the pre-roll's first evaluation, while the envelopes still hold the
    // scene's own keys. Instances on one item find the same envelopes, and held() keeps those from
    // being stored twice. Envelopes that do not exist yet are not recorded, which restore takes to
    // mean that they had no earlier keys.
    OutputKeysBefore(const standin::Scene& scene, const std::vector<HandlerInstance>& instances, double time)
        : time_(time) {
        for (const HandlerInstance& instance : instances)
            for (const standin::EnvelopeId envelope : outputEnvelopes(scene, instance)) {
                if (envelope == standin::kNone || held(envelope)) continue;
                std::vector<standin::KeyData> keys = scene.keys(envelope);
                // A key exactly at the time is dropped here as well, since it belongs to the run:
                // for a time of 1.0, a key at 0.5 is kept and one at 1.0 is not.
                std::erase_if(keys, [time](const standin::KeyData& key) { return !(key.time < time); });
                kept_.push_back({envelope, std::move(keys)});
            }
    }

    // The keys before the time become the kept ones again, also in the output envelopes that the
    // pre-roll made; those at and after the time stay as the run wrote them.
    void restore(standin::Scene& scene, const std::vector<HandlerInstance>& instances) const {
        std::vector<standin::EnvelopeId> done;
        for (const HandlerInstance& instance : instances)
            for (const standin::EnvelopeId envelope : outputEnvelopes(scene, instance)) {
                if (envelope == standin::kNone || std::find(done.begin(), done.end(), envelope) != done.end()) continue;
                done.push_back(envelope);
                // Stays empty for an envelope that the constructor did not find, which therefore
                // loses all its keys before the time.
                std::vector<standin::KeyData> keys;
                for (const Kept& kept : kept_)
                    if (kept.envelope == envelope) keys = kept.keys;
                // For a time of 1.0, kept keys at 0.2 and 0.5 and present ones at 0.8, 0.9, 1.0
                // and 1.1, the envelope ends with 0.2, 0.5, 1.0 and 1.1. The two parts cannot
                // overlap, as both split at the same time.
                for (const standin::KeyData& key : scene.keys(envelope))
                    if (!(key.time < time_)) keys.push_back(key);
                scene.setKeys(envelope, keys);
            }
    }

private:
    struct Kept {
        standin::EnvelopeId envelope;
        std::vector<standin::KeyData> keys;
    };

    // Searches anew at each call, because restore must also find envelopes that were made after
    // the constructor ran.
    static std::array<standin::EnvelopeId, kOutputChannelCount> outputEnvelopes(const standin::Scene& scene,
                                                                                const HandlerInstance& instance) {
        const SolverChannelSet channels = findSolverChannels(scene, instance.item);
        std::array<standin::EnvelopeId, kOutputChannelCount> envelopes{};
        std::copy_n(channels.envelopes.begin(), kOutputChannelCount, envelopes.begin());
        return envelopes;
    }

    bool held(standin::EnvelopeId envelope) const {
        return std::any_of(kept_.begin(), kept_.end(), [envelope](const Kept& k) { return k.envelope == envelope; });
    }

    double time_;
    std::vector<Kept> kept_;
};

// The run, the samples of the times the calling thread evaluates handed over `serialBlock` at a time.
RunRecord runWithSink(standin::Host& host, const EvaluationTimes& planned, const std::vector<std::string>& trackedNames,
                      const std::string& progressLabel, SampleDetail detail, const BlockSink& sink, unsigned jobs,
                      std::size_t serialBlock) {
    RunRecord record;
    record.fps = host.scene().fps();
    record.instances = handlerInstances(host);
    for (const HandlerInstance& instance : record.instances) {
        // Settings are read before anything is evaluated, so an instance without them ends the run
        // with the scene's keys untouched. They are matched to the instances by index.
        const auto settings = readInstanceSettings(host, instance.id);
        if (!settings)
            throw CommandError("the handler instance on \"" + instance.itemName + "\" does not save its data block");
        record.settings.push_back(*settings);
    }
    for (const std::string& name : trackedNames) {
        // A repeated name is tracked once, at its first place: A, B, A becomes A, B. The names and
        // items grow together and share their indices.
        bool seen = false;
        for (const std::string& earlier : record.trackedNames)
            seen = seen || earlier == name;
        if (seen) continue;
        record.trackedItems.push_back(requireItem(host.scene(), name));
        record.trackedNames.push_back(name);
    }

    const std::vector<double>& times = planned.times;
    const std::vector<double>& preRoll = planned.preRoll;
    // A bar with nothing to count does not show.
    const std::size_t total = preRoll.size() + times.size();
    ProgressBar progress(progressLabel, progressLabel.empty() ? 0 : total);
    std::optional<OutputKeysBefore> keysBefore;
    // Has to come before the first evaluation; times.front() needs the run to have at least one
    // time.
    if (!preRoll.empty() && !times.empty()) keysBefore.emplace(host.scene(), record.instances, times.front());
    // One index runs over both lists: with three pre-roll times, 2 is the last of them and 3 the
    // run's first time.
    const auto timeAt = [&](std::size_t i) { return i < preRoll.size() ? preRoll[i] : times[i - preRoll.size()]; };
    // One cache for each instance, so that groups sampled on different threads do not share one.
    std::vector<KnownChannels> known(record.instances.size());
    TimeSample blank;
    blank.instances.resize(record.instances.size());
    blank.tracked.resize(record.trackedItems.size());
    // Grown as the calling thread's samples come: it takes only the first times when the
    // threads take the rest.
    std::vector<TimeSample> serial;
    std::size_t serialHeld = 0;
    // Only the first serialHeld samples belong to the current block. Resetting the count leaves
    // the others in place, so that their storage is used again.
    const auto handSerialOver = [&] {
        if (serialHeld == 0) return;
        sink(record, std::span<const TimeSample>(serial).first(serialHeld));
        serialHeld = 0;
    };
    // The pre-roll's times, then the run's; samples of the run's only.
    const auto evaluateAll = [&](std::size_t i) {
        const double time = timeAt(i);
        host.evaluate(time);
        if (i >= preRoll.size()) {
            if (serialHeld == serial.size()) serial.push_back(blank);
            TimeSample& sample = serial[serialHeld];
            sample.time = time;
            for (std::size_t k = 0; k < record.instances.size(); ++k)
                sampleInstance(host, record.instances[k], record.settings[k], time, detail, known[k],
                               sample.instances[k]);
            for (std::size_t t = 0; t < record.trackedItems.size(); ++t)
                sample.tracked[t] = host.worldPosition(record.trackedItems[t], time);
            // A serialBlock of 0 counts as 1. With 32 and 70 sampled times on this thread, the
            // sink gets 32, 32 and, from the call after the loop, the last 6.
            if (++serialHeld == std::max<std::size_t>(serialBlock, 1)) handSerialOver();
        }
        progress.update(i + 1);
    };
    // The first index not evaluated yet; both ways of going on below start from it.
    std::size_t next = 0;
    if (jobs > 1) {
        // Rigs bind at their first evaluation, which may make their channels: the scene's
        // structure must stay as it is once threads share it, so evaluations go one at a time
        // until one leaves it unchanged.
        while (next < total) {
            const std::uint64_t structure = host.scene().structureRevision();
            // These evaluations are part of the run: their samples count, and no time is evaluated
            // again on the threads.
            evaluateAll(next++);
            if (host.scene().structureRevision() == structure) break;
        }
    }
    std::vector<standin::Host::IndependentGroup> groups;
    // Asked for only once the structure has settled. The tracked items go along so that the groups
    // cover them; fewer than two groups leave nothing to share out, and the calling thread does
    // the rest.
    if (jobs > 1 && next < total) groups = host.independentGroups(record.trackedItems);
    if (groups.size() > 1) {
        // Samples still held are of earlier times than any that the threads will deliver, so they
        // must reach the sink first.
        handSerialOver();
        LaneRunWork work;
        work.groups = &groups;
        for (std::size_t i = next; i < total; ++i)
            work.times.push_back(timeAt(i));
        // Counted from next, not from the start of the run: with five pre-roll times of which two
        // are done, the first three of work.times are not sampled. The comparison keeps the
        // unsigned difference from wrapping once the pre-roll is over.
        work.firstSampled = preRoll.size() > next ? preRoll.size() - next : 0;
        work.threads = static_cast<unsigned>(std::min<std::size_t>(jobs, groups.size()));
        work.blank = blank;
        // Where each group's instances and tracked items are in a sample.
        std::map<standin::InstanceId, std::size_t> instanceAt;
        for (std::size_t k = 0; k < record.instances.size(); ++k)
            instanceAt.emplace(record.instances[k].id, k);
        std::vector<std::vector<std::size_t>> groupInstances(groups.size()), groupTracked(groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (const standin::InstanceId id : groups[g].instances) {
                const auto found = instanceAt.find(id);
                // An instance that the record does not have is still evaluated with its group, but
                // has no place in the sample.
                if (found != instanceAt.end()) groupInstances[g].push_back(found->second);
            }
            // The tracked items in the order the group has them, which is theirs.
            std::size_t from = 0;
            for (const standin::ItemId item : groups[g].items) {
                // Since both lists have the same order, the search never goes back: tracked items
                // A, B, C and group items A, C give 0 and 2. An item out of order would run it to
                // the end and leave the group's later items unsampled.
                while (from < record.trackedItems.size() && record.trackedItems[from] != item)
                    ++from;
                if (from < record.trackedItems.size()) groupTracked[g].push_back(from++);
            }
        }
        // A group writes its own instances' and items' entries and nothing else of the slot, which
        // is what lets several threads fill one slot together.
        work.sampleGroup = [&](std::size_t g, double time, TimeSample& slot) {
            for (const std::size_t k : groupInstances[g])
                sampleInstance(host, record.instances[k], record.settings[k], time, detail, known[k],
                               slot.instances[k]);
            for (const std::size_t t : groupTracked[g])
                slot.tracked[t] = host.worldPosition(record.trackedItems[t], time);
        };
        work.handOver = [&](std::span<const TimeSample> slots) { sink(record, slots); };
        // The count that comes in starts at the first time given to the threads, so the times done
        // before are added.
        work.progress = [&](std::size_t done) { progress.update(next + done); };
        runInLanes(host, work);
    } else {
        while (next < total)
            evaluateAll(next++);
        handSerialOver();
    }
    progress.finish();
    // Has to wait for the last evaluation, since evaluating is what writes keys into these
    // envelopes.
    if (keysBefore) keysBefore->restore(host.scene(), record.instances);
    return record;
}

}  // namespace

RunRecord streamRun(standin::Host& host, const EvaluationTimes& times, const std::vector<std::string>& trackedNames,
                    const std::string& progressLabel, SampleDetail detail, const SampleSink& sink, unsigned jobs) {
    // One sample a block on the calling thread, so that the host is at the sample's time.
    const BlockSink eachSample = [&sink](const RunRecord& record, std::span<const TimeSample> samples) {
        // With several threads a block can hold more than one sample even though 1 is asked for
        // below, so it is always taken apart here.
        for (const TimeSample& sample : samples)
            sink(record, sample);
    };
    return runWithSink(host, times, trackedNames, progressLabel, detail, eachSample, jobs, 1);
}

RunRecord streamRunBlocks(standin::Host& host, const EvaluationTimes& times,
                          const std::vector<std::string>& trackedNames, const std::string& progressLabel,
                          SampleDetail detail, const BlockSink& sink, unsigned jobs) {
    return runWithSink(host, times, trackedNames, progressLabel, detail, sink, jobs, kRunBlockTimes);
}

RunRecord evaluateRun(standin::Host& host, const EvaluationTimes& times, const std::vector<std::string>& trackedNames,
                      const std::string& progressLabel, unsigned jobs) {
    // Gathered outside the record, which the sink sees as const, and copied one by one because the
    // run reuses its samples.
    std::vector<TimeSample> samples;
    samples.reserve(times.times.size());
    RunRecord record = streamRun(
        host, times, trackedNames, progressLabel, SampleDetail::Full,
        [&samples](const RunRecord&, const TimeSample& sample) { samples.push_back(sample); }, jobs);
    record.samples = std::move(samples);
    return record;
}

}  // namespace qm_cli
