// The solver's channel group "Quellomark" of a root item and its seven envelopes, as the scene
// holds them.
#pragma once

#include <array>
#include <optional>

#include "record/product_names.h"
#include "standin/scene.h"

namespace qm_cli {

enum class SolverChannel { AngleArm1, AngleArm2, ZPosArm2, ZPosArm3, IKFKBlend, CtrlRotConst, Stretch };
using qm::kOutputChannelCount;  // AngleArm1 .. ZPosArm3
using qm::kSolverChannelCount;
using qm::kSolverGroupName;

constexpr const char* solverChannelName(SolverChannel channel) {
    return qm::kSolverChannelNames[static_cast<std::size_t>(channel)];
}
static_assert(static_cast<std::size_t>(SolverChannel::Stretch) + 1 == kSolverChannelCount &&
                  static_cast<std::size_t>(SolverChannel::ZPosArm3) + 1 == kOutputChannelCount,
              "one enumerator for each of the plug-in's channels, the outputs first");

struct SolverChannelSet {
    standin::GroupId group = standin::kNone;
    std::array<standin::EnvelopeId, kSolverChannelCount> envelopes{};

    standin::EnvelopeId operator[](SolverChannel channel) const { return envelopes[static_cast<std::size_t>(channel)]; }
};

// The group that the handler uses: the first "Quellomark" group below the item's own group,
// searching depth-first with a group's subgroups before the group itself.
SolverChannelSet findSolverChannels(const standin::Scene& scene, standin::ItemId root);

// The value of the key at exactly that time, or none.
std::optional<double> keyAt(const standin::Scene& scene, standin::EnvelopeId envelope, double time);

}  // namespace qm_cli
