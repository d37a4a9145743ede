// The host service calls that one evaluation of a bound rig makes, counted step by step from
// the evaluation's algorithm, for a root with `depth` ancestors:
//   item service:      2 world positions (root, controller) + 1 pivot rotation of the root
//                      + 1 parent of the root + per ancestor 5 parameters and 1 parent
//   channel service:   2 envelope values (IKFKBlend, Stretch)
//   envelope service:  4 output keys, each 1 find + 1 create or set
// bindRig adds none once the rig is bound; the access record's read and write are no service
// calls. Total: 14 + 6 * depth.
#pragma once

#include <cstdint>

namespace qm_test {

struct EvaluationCalls {
    std::uint64_t itemInfo = 0;
    std::uint64_t channelInfo = 0;
    std::uint64_t envelopes = 0;
    std::uint64_t total() const { return itemInfo + channelInfo + envelopes; }
};

constexpr std::uint64_t kWorldPositionQueries = 2;
constexpr std::uint64_t kRootPivotRotationQueries = 1;
constexpr std::uint64_t kRootParentQueries = 1;
constexpr std::uint64_t kParameterQueriesPerAncestor = 5;  // rotation, position, scale, pivot, pivot rotation
constexpr std::uint64_t kParentQueriesPerAncestor = 1;
constexpr std::uint64_t kEnvelopeValues = 2;
constexpr std::uint64_t kOutputKeys = 4;
constexpr std::uint64_t kCallsPerKey = 2;

constexpr EvaluationCalls boundEvaluationCalls(std::uint64_t depth) {
    EvaluationCalls calls;
    calls.itemInfo = kWorldPositionQueries + kRootPivotRotationQueries + kRootParentQueries +
                     depth * (kParameterQueriesPerAncestor + kParentQueriesPerAncestor);
    calls.channelInfo = kEnvelopeValues;
    calls.envelopes = kOutputKeys * kCallsPerKey;
    return calls;
}

}  // namespace qm_test
