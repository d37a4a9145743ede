// Thousands of instance lifecycles (create, load, evaluate, save, destroy) through the plug-in
// file leave no heap block behind. The sanitizer build's LeakSanitizer checks the same run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "support/arm_rig.h"
#include "support/plugin_handler.h"
#include "support/plugin_host.h"

namespace {

constexpr int kRigs = 20;
constexpr int kInstancesPerRig = 5;
constexpr int kRounds = 20;  // 20 * 20 * 5 = 2000 lifecycles

TEST(InstanceCycles, ThousandsOfLifecyclesLeaveNoBlockBehind) {
    standin::Host host;
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
    std::vector<qm_test::ArmRig> rigs;
    std::vector<standin::DataStream> blocks;
    for (int r = 0; r < kRigs; ++r) {
        // Long names, so that the stored names live on the heap.
        rigs.push_back(
            qm_test::buildArm(host.scene(), qm_test::chainLayout(2, "Rig" + std::to_string(r) + std::string(40, '_'))));
        qm_test::animateArm(host.scene(), rigs.back(), 30);
        const standin::InstanceId id = host.applyHandler(rigs.back().root, qm_test::kServerName, error);
        ASSERT_NE(id, 0u) << error;
        blocks.emplace_back();
        ASSERT_TRUE(host.saveInstanceData(id, blocks.back(), error)) << error;
        ASSERT_TRUE(host.removeInstance(id));
    }

    auto round = [&] {
        std::vector<standin::InstanceId> ids;
        for (int r = 0; r < kRigs; ++r) {
            for (int k = 0; k < kInstancesPerRig; ++k) {
                const standin::InstanceId id = host.applyHandler(rigs[r].root, qm_test::kServerName, error);
                ASSERT_NE(id, 0u) << error;
                ASSERT_TRUE(host.loadInstanceData(id, blocks[r], error)) << error;
                ids.push_back(id);
            }
        }
        host.evaluate(0.0);
        host.evaluate(0.5);
        for (const standin::InstanceId id : ids) {
            standin::DataStream saved;
            ASSERT_TRUE(host.saveInstanceData(id, saved, error)) << error;
            ASSERT_EQ(saved.size(), 7u);
            ASSERT_TRUE(host.removeInstance(id));
        }
    };
    round();  // the keys at both times and the host's own tables come into being here
    qm_test::startCounting();
    for (int i = 0; i < kRounds; ++i)
        round();
    const qm_test::AllocationCounts counts = qm_test::stopCounting();
    EXPECT_GT(counts.all, 0u);
    EXPECT_EQ(counts.live, 0);
    EXPECT_TRUE(host.instances().empty());
}

}  // namespace
