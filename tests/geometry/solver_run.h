// What one run of evaluations leaves behind, held bit for bit so that two runs can be compared
// exactly: the root's rotation at each evaluated time and the solver's output key there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/host.h"

namespace geometry_test {

struct EvaluatedFrame {
    double time = 0.0;
    std::array<std::uint64_t, 3> rotation{};  // heading, pitch, bank as bits
    // One per output channel, in qm_test::kOutputChannels order: the bits of the key value at the time,
    // or none when the channel holds no key there.
    std::vector<std::uint64_t> keys;
    bool operator==(const EvaluatedFrame&) const = default;
};

inline constexpr std::uint64_t kNoKey = 0x7ff8dead0000beefull;  // a NaN no solver writes

// Evaluates the times in order and records each frame right after its evaluation.
std::vector<EvaluatedFrame> evaluateAndRecord(standin::Host& host, standin::ItemId root,
                                              const std::vector<double>& times);

// Decoded for failure messages.
std::string describe(const EvaluatedFrame& frame);

// Equal frame by frame, to the bit; the failure names the first frame that differs.
testing::AssertionResult sameFrames(const std::vector<EvaluatedFrame>& expected,
                                    const std::vector<EvaluatedFrame>& actual);

}  // namespace geometry_test
