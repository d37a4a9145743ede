// The evaluated demonstration arm saved and loaded into a fresh host: the reloaded solver finds
// its controller and end item again and solves every frame exactly as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posed_arm.h"
#include "solver_run.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace geometry_test {
namespace {

using standin::kNone;

// The names of the items the instance on the item uses: its controller and end item.
std::vector<std::string> usedItemNames(standin::Host& host, standin::ItemId item) {
    std::vector<std::string> names;
    const auto instances = host.instancesOn(item);
    if (instances.size() != 1) return names;
    for (const standin::ItemId used : host.usedItems(instances.front()))
        names.push_back(host.scene().name(used));
    return names;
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

    // The stored names were taken up by the first evaluation, not merely left waiting: the
    // instance uses the items they name.
    EXPECT_EQ(usedItemNames(second, reloadedShoulder), usedItemNames(first, shoulder));
    EXPECT_EQ(usedItemNames(second, reloadedShoulder), (std::vector<std::string>{"HandCtrl", "Hand"}));
}

}  // namespace
}  // namespace geometry_test
