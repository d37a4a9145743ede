// The two-bone solve with soft and capped stretching, written as keys at the evaluated time.
#include <cmath>
#include <cstddef>

#include "rig/solver_channels.h"
#include "services/service_calls.h"
#include "solver/two_bone_solve.h"

namespace qm {
namespace {

struct LimbPose {
    TriangleAngles angles;
    double offsets[3] = {0.0, 0.0, 0.0};  // entry 0 has no channel and stays 0
};

// chainLength(instance, k), for the two lengths the solve works with: the same sum in the same
// order, without walking the list.
double twoBoneChain(const SolverInstance& instance, double k, double len0, double len1) noexcept
{
    return instance.boneLengths.size() == 2 ? 0.0 + k * len0 + k * len1 : chainLength(instance, k);
}

// The controller beyond the chain at scale k (chainK long): lengthen, capped at maxStretch of
// the chain.
LimbPose stretchedPose(const SolverInstance& instance, double s, double k, double chainK, double d,
                       double excess) noexcept
{
    const double len0 = instance.boneLengths[0];
    const double len1 = instance.boneLengths[1];
    LimbPose pose;
    const double most = chainK * instance.maxStretch;
    if (most < excess) {
        // Capped: straight at the controller and short of it; the bones scale by s, not k.
        pose.offsets[1] = (s - 1.0) * len0 + most / 2.0;
        pose.offsets[2] = (s - 1.0) * len1 + most / 2.0;
        return pose;
    }
    const double half = excess / 2.0;
    pose.offsets[1] = (k - 1.0) * len0 + half;
    pose.offsets[2] = (k - 1.0) * len1 + half;
    if (twoBoneChain(instance, 0.3, len0, len1) > excess) {
        // A small excess keeps the limb softly bent.
        const double b1 = k * len0;
        const double b2 = k * len1;
        const double f = softStretchFalloff(d, b1, b2);
        pose.angles = lawOfCosinesAngles(d - f * instance.autoStretch * d, b1 + half, b2 + half);
    }
    return pose;
}

// The controller within reach (or a distance that is no number): bend, softly when nearly straight.
LimbPose bentPose(const SolverInstance& instance, double s, double d) noexcept
{
    const double len0 = instance.boneLengths[0];
    const double len1 = instance.boneLengths[1];
    const double b1 = s * len0;
    const double b2 = s * len1;
    LimbPose pose;
    pose.angles = lawOfCosinesAngles(d, b1, b2);
    if (pose.angles.a1 < 1.5) {
        const double shortening = std::fabs(1.5 - pose.angles.a1) < 1e-15
                                      ? d * instance.autoStretch
                                      : softStretchFalloff(d, b1, b2) * instance.autoStretch * d;
        pose.angles = lawOfCosinesAngles(d - shortening, b1, b2);
    }
    pose.offsets[1] = (s - 1.0) * len0;
    pose.offsets[2] = (s - 1.0) * len1;
    return pose;
}

void writeKey(const KeyWrites& keys, const std::vector<HostEnvelope>& list, std::size_t i, double time,
              float value) noexcept
{
    if (i < list.size()) keys.setOrCreate(list[i], time, value);
}

}  // namespace

void solveLimb(const HostChannelInfo* channels, const HostEnvelopeFuncs* envelopes,
               const SolverInstance& instance, double time, Vec3d reach) noexcept
{
    if (instance.angleEnvelopes.empty() || instance.boneLengths.size() < 2) {
        return;
    }
    const double s = queryEnvelopeValue(channels, instance.stretchEnvelope, time);
    const double d = std::sqrt(reach.x * reach.x + reach.y * reach.y + reach.z * reach.z);
    const double k = s + instance.autoStretch;
    const double chainK = twoBoneChain(instance, k, instance.boneLengths[0], instance.boneLengths[1]);
    const double excess = d - chainK;

    const LimbPose pose = excess > 0.0 ? stretchedPose(instance, s, k, chainK, d, excess) : bentPose(instance, s, d);

    // The keys hold single precision; a pose that is no number there (a Stretch value that is
    // none, or too large for the envelopes) writes no key at all, so the keys at this time stay.
    const float angles[3] = {static_cast<float>(pose.angles.a0), static_cast<float>(pose.angles.a1),
                             static_cast<float>(pose.angles.a2)};
    const float offsets[3] = {static_cast<float>(pose.offsets[0]), static_cast<float>(pose.offsets[1]),
                              static_cast<float>(pose.offsets[2])};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(angles[i]) || !std::isfinite(offsets[i])) {
            return;
        }
    }
    const KeyWrites keys(envelopes);
    for (std::size_t i = 0; i < 3; ++i) {
        writeKey(keys, instance.angleEnvelopes, i, time, angles[i]);
        writeKey(keys, instance.offsetEnvelopes, i, time, offsets[i]);
    }
}

}  // namespace qm
