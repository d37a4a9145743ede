// The motion findings of `check` over a record made by hand: what a range that starts mid-shot
// finds with the shot's earlier frames as its neighbours.
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "cli/checks/motion_checks.h"

namespace qm_cli {
namespace {

// One instance whose root aims along +Z at a still controller over `frames` frames and, from
// `flipAt` on, turns half a turn about that aim (bank pi): a flip at that frame and no other.
RunRecord flippingRecord(std::size_t frames, std::size_t flipAt, std::size_t from) {
    RunRecord record;
    record.fps = 30.0;
    record.instances.push_back({1, 1, "Hip", 0});
    record.settings.push_back({});
    for (std::size_t f = from; f < frames; ++f) {
        TimeSample sample;
        sample.time = static_cast<double>(f) / record.fps;
        InstanceSample s;
        s.rotation = {0.0, 0.0, f >= flipAt ? std::numbers::pi : 0.0};
        s.pose.joints = {{0.0, 0.0, 0.0}};
        s.pose.controller = {0.0, 0.0, 1.0};
        s.pose.hasController = true;
        sample.instances.push_back(s);
        record.samples.push_back(sample);
    }
    return record;
}

TEST(CheckMotion, AFlipAtTheFirstFrameOfARangeIsFoundFromTheFramesBefore) {
    // The whole shot from frame 0, reported from frame 12: the flip at 12 is there.
    const std::vector<RigFinding> preRolled = motionFindings(flippingRecord(30, 12, 0), {}, 12);
    ASSERT_EQ(preRolled.size(), 1u);
    EXPECT_EQ(preRolled[0].kind, "flip");
    EXPECT_DOUBLE_EQ(*preRolled[0].fromTime, 12.0 / 30.0);
    EXPECT_NEAR(preRolled[0].values[0].second, std::numbers::pi, 1e-9);  // the turn
    // The same findings as the whole shot's, which reports no more than that flip either.
    const std::vector<RigFinding> whole = motionFindings(flippingRecord(30, 12, 0));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].message, preRolled[0].message);
    // Reported from 13 on: the flip before the range is not shown.
    EXPECT_TRUE(motionFindings(flippingRecord(30, 12, 0), {}, 13).empty());
    // Evaluated from frame 12 alone, the range has nothing to compare its first frame with.
    EXPECT_TRUE(motionFindings(flippingRecord(30, 12, 12)).empty());
}

}  // namespace
}  // namespace qm_cli
