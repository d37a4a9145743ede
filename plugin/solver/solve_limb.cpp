// The limb solve of one evaluation: Stretch read, the two-bone job solved, keys written.
#include "solver/solve_limb.h"

#include <cmath>
#include <cstddef>

#include "services/service_calls.h"
#include "solver/two_bone_job.h"

namespace qm {
namespace {

// An envelope list whose bounds are read once for its writes.
struct EnvelopeList {
    const HostEnvelope* entries;
    std::size_t count;
    explicit EnvelopeList(const std::vector<HostEnvelope>& list) noexcept : entries(list.data()), count(list.size()) {}
    void write(const KeyWrites& keys, std::size_t i, double time, double& value) const noexcept {
        if (i < count) keys.setOrCreate(entries[i], time, value);
    }
};

TwoBoneInput limbInput(const HostChannelInfo* channels, const SolverInstance& instance, double time,
                       Vec3d reach) noexcept {
    TwoBoneInput input;
    input.reach = std::sqrt(reach.x * reach.x + reach.y * reach.y + reach.z * reach.z);
    input.upperLength = instance.boneLengths[0];
    input.middleLength = instance.boneLengths[1];
    input.stretch = queryEnvelopeValue(channels, instance.stretchEnvelope, time);
    input.autoStretch = instance.autoStretch;
    input.maxStretch = instance.maxStretch;
    return input;
}

void writePose(const HostEnvelopeFuncs* envelopes, const SolverInstance& instance, double time,
               const TwoBoneOutput& pose) noexcept {
    // The lists pair up by index: AngleArm1, AngleArm2, none and none, ZPosArm2, ZPosArm3. The
    // keys hold single precision; a pose that is no number there (a Stretch value that is none,
    // or too large for the envelopes) writes no key at all, so the keys at this time stay.
    const float angles[3] = {static_cast<float>(pose.upperAngle), static_cast<float>(pose.middleAngle), 0.0f};
    const float offsets[3] = {0.0f, static_cast<float>(pose.middleOffset), static_cast<float>(pose.endOffset)};
    // x - x is 0 for a finite x and NaN otherwise: one test for the four values.
    const float probe =
        (angles[0] - angles[0]) + (angles[1] - angles[1]) + (offsets[1] - offsets[1]) + (offsets[2] - offsets[2]);
    if (!(probe == 0.0f)) {
        return;
    }
    double angleKeys[3] = {angles[0], angles[1], angles[2]};
    double offsetKeys[3] = {offsets[0], offsets[1], offsets[2]};
    const KeyWrites keys(envelopes);
    if (instance.angleEnvelopes.size() >= 3 && instance.offsetEnvelopes.size() >= 3) {
        // A bound rig's lists, whose bounds need no test before each write.
        const HostEnvelope* const angleTargets = instance.angleEnvelopes.data();
        const HostEnvelope* const offsetTargets = instance.offsetEnvelopes.data();
        keys.setOrCreate(angleTargets[0], time, angleKeys[0]);
        keys.setOrCreate(offsetTargets[0], time, offsetKeys[0]);
        keys.setOrCreate(angleTargets[1], time, angleKeys[1]);
        keys.setOrCreate(offsetTargets[1], time, offsetKeys[1]);
        keys.setOrCreate(angleTargets[2], time, angleKeys[2]);
        keys.setOrCreate(offsetTargets[2], time, offsetKeys[2]);
        return;
    }
    const EnvelopeList angleTargets(instance.angleEnvelopes);
    const EnvelopeList offsetTargets(instance.offsetEnvelopes);
    for (std::size_t i = 0; i < 3; ++i) {
        angleTargets.write(keys, i, time, angleKeys[i]);
        offsetTargets.write(keys, i, time, offsetKeys[i]);
    }
}

}  // namespace

void solveLimb(const HostChannelInfo* channels, const HostEnvelopeFuncs* envelopes, const SolverInstance& instance,
               double time, Vec3d reach) noexcept {
    if (instance.angleEnvelopes.empty() || instance.boneLengths.size() < 2) {
        return;
    }
    // The setting picks the pose, not the path: the default solve stays inlined here and the keys
    // of either are written by the same code (docs/performance.md, "Smooth Hand-over").
    const TwoBoneInput input = limbInput(channels, instance, time, reach);
    writePose(envelopes, instance, time, instance.smoothHandover ? solveTwoBoneSmooth(input) : solveTwoBone(input));
}

}  // namespace qm
