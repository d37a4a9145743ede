/*
 * Finds the solver's channel group below an item's own group, looks up its envelopes by name in
 * the order of the channel table, and reads single key values from them. Absence is no error at
 * any step: a missing group leaves the ids at their defaults, and a missing key gives an empty
 * optional.
 */
#include "cli/session/solver_channel_set.h"

#include <vector>

namespace qm_cli {

namespace {

constexpr const auto& kChannelNames = qm::kSolverChannelNames;

// Depth-first without recursion, so that a deep channel tree cannot exhaust the stack.
standin::GroupId findGroupBelow(const standin::Scene& scene, standin::GroupId top, const std::string& name) {
    // One level of siblings under parent, with current the one being visited. For a top group
    // holding A (with child B) and then C, names are tested in the order B, A, C.
    struct Frame {
        standin::GroupId parent;
        standin::GroupId current;
    };
    std::vector<Frame> stack{{top, scene.nextGroup(top, standin::kNone)}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.current == standin::kNone) {
            stack.pop_back();
            if (stack.empty()) break;
            // Every subgroup of this group has been searched: now the group itself counts.
            Frame& outer = stack.back();
            if (scene.groupName(outer.current) == name) return outer.current;
            outer.current = scene.nextGroup(outer.parent, outer.current);
            continue;
        }
        // The push may move the stack's storage, so frame must not be used after it.
        stack.push_back({frame.current, scene.nextGroup(frame.current, standin::kNone)});
    }
    return standin::kNone;
}

}  // namespace

SolverChannelSet findSolverChannels(const standin::Scene& scene, standin::ItemId root) {
    SolverChannelSet set;
    const standin::GroupId itemGroup = scene.itemGroup(root);
    if (itemGroup == standin::kNone) return set;
    set.group = findGroupBelow(scene, itemGroup, kSolverGroupName);
    if (set.group == standin::kNone) return set;
    for (std::size_t i = 0; i < kSolverChannelCount; ++i)
        set.envelopes[i] = scene.findEnvelope(set.group, kChannelNames[i]);
    return set;
}

std::optional<double> keyAt(const standin::Scene& scene, standin::EnvelopeId envelope, double time) {
    if (envelope == standin::kNone) return std::nullopt;
    const standin::KeyId key = scene.findKey(envelope, time);
    standin::KeyData data;
    if (key == standin::kNone || !scene.keyData(envelope, key, data)) return std::nullopt;
    return data.value;
}

}  // namespace qm_cli
