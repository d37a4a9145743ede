// The evaluated demonstration arm saved and loaded into a fresh host: the reloaded solver finds
// its controller and end item again and solves every frame exactly as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arm_rig.h"
#include "solver_run.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace geometry_test {
namespace {

using standin::kNone;

std::string itemName(standin::Host& host, HostItem item) {
    const standin::ItemId id = standin::fromHostItem(item);
    return host.scene().contains(id) ? host.scene().name(id) : std::string("(none)");
}

qm::SolverInstance* onlySolverOn(standin::Host& host, standin::ItemId item) {
    const auto instances = host.instancesOn(item);
    return instances.size() == 1 ? qm_test::solverRecord(host, instances.front()) : nullptr;
}

TEST(ScenePersistence, ReloadedDemoArmSolvesEveryFrameToTheBit) {
    std::string error;
    standin::Host first;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(first, error)) << error;
    ASSERT_TRUE(first.loadSceneFile(std::string(QM_SOURCE_DIR) + "/examples/demo_arm.json", error)) << error;
    const standin::ItemId shoulder = first.scene().findItem("Shoulder");
    ASSERT_NE(shoulder, kNone);
    const std::vector<double> times = frameTimes(first.scene());
    const std::vector<EvaluatedFrame> before = evaluateAndRecord(first, shoulder, times);
    const std::string saved = first.saveSceneText();

    standin::Host second;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(second, error)) << error;
    ASSERT_TRUE(second.loadSceneText(saved, error)) << error;
    EXPECT_TRUE(second.loadWarnings().empty()) << second.loadWarnings().front();
    const standin::ItemId reloadedShoulder = second.scene().findItem("Shoulder");
    ASSERT_NE(reloadedShoulder, kNone);
    // The saved scene carries the output keys; drop them, so that only a new solve can bring them back.
    for (const std::string& channel : qm_test::kOutputChannels) {
        const standin::EnvelopeId envelope = qm_test::solverEnvelope(second.scene(), reloadedShoulder, channel);
        ASSERT_NE(envelope, kNone) << channel;
        second.scene().setKeys(envelope, {});
    }
    const std::vector<EvaluatedFrame> after = evaluateAndRecord(second, reloadedShoulder, times);

    EXPECT_TRUE(sameFrames(before, after));

    qm::SolverInstance* original = onlySolverOn(first, shoulder);
    qm::SolverInstance* reloaded = onlySolverOn(second, reloadedShoulder);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(itemName(second, reloaded->controllerItem), itemName(first, original->controllerItem));
    EXPECT_EQ(itemName(second, reloaded->endItem), itemName(first, original->endItem));
    EXPECT_EQ(itemName(second, reloaded->controllerItem), "HandCtrl");
    EXPECT_EQ(itemName(second, reloaded->endItem), "Hand");
    // The stored names were taken up by the first evaluation, not merely left waiting.
    EXPECT_FALSE(reloaded->pendingControllerName.has_value());
    EXPECT_FALSE(reloaded->pendingEndName.has_value());
}

}  // namespace
}  // namespace geometry_test
