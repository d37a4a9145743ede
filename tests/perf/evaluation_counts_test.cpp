// One evaluation of a bound rig, through the plug-in file: the host calls it makes, counted by
// the stand-in host, and the heap allocations of the plug-in's code, counted around the call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "standin/data_states.h"
#include "support/allocation_counter.h"
#include "support/arm_rig.h"
#include "support/evaluation_calls.h"
#include "support/host_marks.h"
#include "support/plugin_handler.h"
#include "support/plugin_host.h"
#include "support/scene_access.h"

namespace {

using qm_test::AllocationCounts;
using standin::ServiceCallCounts;

class BoundRigEvaluation : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        qm_test::markHostServices(host);
        std::string error;
        ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
        rig = qm_test::buildArm(host.scene(), qm_test::chainLayout(GetParam()));
        qm_test::animateArm(host.scene(), rig, 30);
        instance = qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, error));
        ASSERT_NE(instance, nullptr) << error;
        ASSERT_TRUE(handler.openBuilt(error)) << error;
        host.makeCurrent();
    }

    // The number of keys of the root's solver envelope "AngleArm1".
    std::size_t outputKeys() const {
        return host.scene().keyCount(qm_test::solverEnvelope(host.scene(), rig.root, "AngleArm1"));
    }

    static void expectFormula(const ServiceCallCounts& counts, const qm_test::EvaluationCalls& expected) {
        EXPECT_EQ(counts.itemInfo, expected.itemInfo);
        EXPECT_EQ(counts.channelInfo, expected.channelInfo);
        EXPECT_EQ(counts.envelopes, expected.envelopes);
        EXPECT_EQ(counts.boneInfo, 0u);
        EXPECT_EQ(counts.interfaceInfo, 0u);
        EXPECT_EQ(counts.lookups, 0u);
        EXPECT_EQ(counts.total, expected.total());
    }

    standin::Host host;
    qm_test::PluginHandler handler;
    qm_test::ArmRig rig;
    HostInstance instance = nullptr;
};

TEST_P(BoundRigEvaluation, MakesTheHostCallsOfTheFormula) {
    const qm_test::EvaluationCalls expected = qm_test::boundEvaluationCalls(static_cast<std::uint64_t>(GetParam()));
    qm_test::SceneAccess access(host.scene(), rig.root);
    // A time without keys creates them; the same time again sets them.
    for (const double time : {0.5, 0.5}) {
        host.resetCallCounts();
        handler.evaluate(instance, access.at(time));
        expectFormula(host.callCounts(), expected);
    }
    // The host's own evaluation of the scene adds no service call of its own.
    for (const double time : {0.75, 0.75}) {
        host.resetCallCounts();
        host.evaluate(time);
        expectFormula(host.callCounts(), expected);
    }
    EXPECT_EQ(access.writes(), 2);
    EXPECT_EQ(outputKeys(), 2u);  // at 0.5 and 0.75
}

TEST_P(BoundRigEvaluation, AllocatesNothingInThePlugin) {
    if (!qm_test::kSeesPluginAllocations) GTEST_SKIP() << "the plug-in file's allocations cannot be counted here";
    qm_test::SceneAccess access(host.scene(), rig.root);
    const std::size_t keysBefore = outputKeys();
    for (const double time : {0.25, 0.25, 0.5}) {
        const HostMotionAccess& record = access.at(time);
        const AllocationCounts counts = qm_test::countAllocations([&] { handler.evaluate(instance, record); });
        EXPECT_EQ(counts.plugin, 0u) << "at time " << time;
    }
    // The evaluations did their work: a rotation each, keys at two new times.
    EXPECT_EQ(access.writes(), 3);
    EXPECT_TRUE(std::isfinite(access.written()[0]));
    EXPECT_EQ(outputKeys(), keysBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(RootDepth, BoundRigEvaluation, testing::Values(1, 4, 16),
                         [](const testing::TestParamInfo<int>& param) {
                             return "Depth" + std::to_string(param.param);
                         });

// The counter sees what the plug-in file allocates: a load that stores two long names copies them.
TEST(AllocationCounter, SeesAllocationsInsideThePluginFile) {
    if (!qm_test::kSeesPluginAllocations) GTEST_SKIP() << "the plug-in file's allocations cannot be counted here";
    standin::Host host;
    qm_test::markHostServices(host);
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
    const qm_test::ArmRig rig = qm_test::buildArm(host.scene(), qm_test::chainLayout(1));
    const HostInstance instance = qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, error));
    ASSERT_NE(instance, nullptr) << error;
    qm_test::PluginHandler handler;
    ASSERT_TRUE(handler.openBuilt(error)) << error;

    const std::string longName(64, 'N');  // beyond any small-string buffer
    const standin::DataStream block = {standin::StreamValue::makeText(longName),
                                       standin::StreamValue::makeText(longName + "2"),
                                       standin::StreamValue::makeFloat(0.001f), standin::StreamValue::makeFloat(0.4f)};
    standin::StreamReader reader{&block, 0};
    const HostLoadState state = standin::makeLoadState(reader);
    host.makeCurrent();
    const AllocationCounts counts = qm_test::countAllocations([&] { handler.handler().inst->load(instance, &state); });
    EXPECT_GE(counts.plugin, 2u);
}

}  // namespace
