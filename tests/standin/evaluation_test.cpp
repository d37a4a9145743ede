// Evaluation: handlers run first in hierarchy order, what they write holds for that time, and
// driven items read the keys handlers wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "fake_handler.h"
#include "host/host_types.h"
#include "standin/handles.h"
#include "standin/host.h"

namespace {

using standin::ItemKind;
using standin::Param;

// Remembers the access record of the last evaluation.
struct Seen {
    static void HOST_CALL evaluate(HostInstance, const HostMotionAccess* access) {
        frame = access->frame;
        item = access->item;
        time = access->time;
    }
    static int HOST_CALL activate(std::int32_t, HostGlobalFunc, void* local, void*) {
        auto* h = static_cast<HostMotionHandler*>(local);
        h->inst->create = [](void*, HostItem, HostError*) -> HostInstance { return &frame; };
        h->evaluate = evaluate;
        return 0;
    }
    static inline std::int32_t frame = 0;
    static inline HostItem item = nullptr;
    static inline double time = 0.0;
};

class StandinEvaluationTest : public testing::Test {
protected:
    void SetUp() override {
        fake::calls.clear();
        ASSERT_TRUE(host.registerServer(HOST_MOTION_HANDLER_CLASS, "Fake", fake::activateHandler));
        // Child is made first but hangs under Root: hierarchy order, not creation order, counts.
        child = scene.createItem(ItemKind::Object, "Child");
        root = scene.createItem(ItemKind::Object, "Root");
        scene.setParent(child, root);
        scene.setParam(root, Param::Position, {0, 0, 1});
        scene.setParam(child, Param::Position, {0, 0, 1});
        follower = scene.createItem(ItemKind::Object, "Follower");
        scene.setDriver(follower, Param::Position, 1, {{"Root", {}, "Out"}, 0.5, 1.0});
    }

    fake::Instance& apply(standin::ItemId item) {
        std::string error;
        const standin::InstanceId id = host.applyHandler(item, "Fake", error);
        EXPECT_NE(id, 0u) << error;
        standin::InstanceInfo info;
        host.instanceInfo(id, info);
        return *static_cast<fake::Instance*>(info.instance);
    }

    std::vector<std::string> evaluations() const {
        std::vector<std::string> out;
        std::copy_if(fake::calls.begin(), fake::calls.end(), std::back_inserter(out),
                     [](const std::string& c) { return c.rfind("evaluate", 0) == 0; });
        return out;
    }

    standin::Host host;
    standin::Scene& scene = host.scene();
    standin::ItemId child = standin::kNone, root = standin::kNone, follower = standin::kNone;
};

TEST_F(StandinEvaluationTest, WrittenMotionHoldsForTheEvaluatedTimeOnly) {
    fake::Instance& inst = apply(root);
    host.evaluate(1.5);
    // While its own handler ran, the item answered with its keyed motion.
    EXPECT_EQ(inst.readPositionZ, 1.0);
    EXPECT_EQ(inst.readWorldZ, 1.0);
    EXPECT_EQ(host.parameter(root, HOST_PARAM_ROTATION, 1.5).x, 0.5);
    EXPECT_EQ(host.parameter(root, HOST_PARAM_POSITION, 1.5).z, 2.0);
    EXPECT_EQ(host.parameter(root, HOST_PARAM_ROTATION, 2.0).x, 0.0);
    // The child moves with the evaluated root: up to z = 2, then its own 1 along the turned Z.
    const standin::Vec3 c = host.worldPosition(child, 1.5);
    EXPECT_NEAR(c.x, std::sin(0.5), 1e-12);
    EXPECT_NEAR(c.z, 2.0 + std::cos(0.5), 1e-12);
    EXPECT_NEAR(host.worldPosition(child, 2.0).z, 2.0, 1e-12);
}

// An item without keys or drivers keeps its local matrix between evaluations; its children must
// still follow it when a handler moves it, when it is no longer moved, and once it has keys.
TEST_F(StandinEvaluationTest, ChildrenFollowAParentWithoutKeysWhateverMovesIt) {
    const standin::ItemId bare = scene.createItem(ItemKind::Object, "Bare");
    const standin::ItemId under = scene.createItem(ItemKind::Object, "Under", bare);
    scene.setParam(under, Param::Position, {0, 0, 1});
    EXPECT_EQ(host.worldPosition(under, 1.5).z, 1.0);
    apply(bare);
    host.evaluate(1.5);
    // Moved up by one and turned by 0.5: the child's own 1 along the turned Z.
    standin::Vec3 c = host.worldPosition(under, 1.5);
    EXPECT_NEAR(c.x, std::sin(0.5), 1e-12);
    EXPECT_NEAR(c.z, 1.0 + std::cos(0.5), 1e-12);
    EXPECT_EQ(host.worldPosition(under, 2.0).z, 1.0);
    scene.setParam(bare, Param::Position, {0, 3, 0}, 0.0);
    EXPECT_EQ(host.worldPosition(under, 2.0).y, 3.0);
    EXPECT_EQ(host.worldPosition(under, 2.0).z, 1.0);
}

// Each parameter asked on its own is, to the bit, that parameter of the item's whole motion:
// evaluated, keyed at another time, driven, and for an item without a handler.
TEST_F(StandinEvaluationTest, OneParameterAnswersLikeTheWholeMotion) {
    scene.setParam(child, Param::Rotation, {0.1, 0.2, 0.3}, 0.0);
    scene.setParam(child, Param::Rotation, {0.7, -0.4, 1.3}, 1.0);
    scene.setParam(child, Param::Scale, {1.5, 2.0, 0.5}, 0.5);
    scene.setParam(root, Param::PivotRotation, {0.3, 0.0, -0.2}, 0.0);
    apply(root);
    host.evaluate(0.35);
    struct Code {
        std::int32_t code;
        Param param;
    };
    const Code codes[] = {{HOST_PARAM_POSITION, Param::Position},
                          {HOST_PARAM_ROTATION, Param::Rotation},
                          {HOST_PARAM_SCALING, Param::Scale},
                          {HOST_PARAM_PIVOT, Param::Pivot},
                          {HOST_PARAM_PIVOT_ROTATION, Param::PivotRotation}};
    for (const standin::ItemId item : {root, child, follower}) {
        for (const double time : {0.35, 0.0, 0.6, 2.0}) {
            const standin::ItemMotion whole = host.motion(item, time);
            for (const Code& c : codes) {
                const standin::Vec3 one = host.parameter(item, c.code, time);
                const standin::Vec3 expected = whole[c.param];
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(one[i]), std::bit_cast<std::uint64_t>(expected[i]))
                        << "item " << item << " code " << c.code << " time " << time << " component " << i;
                }
            }
        }
    }
    // The evaluated root differs from its keys at the evaluated time only.
    EXPECT_EQ(host.parameter(root, HOST_PARAM_ROTATION, 0.35).x, 0.5);
    EXPECT_EQ(host.parameter(root, HOST_PARAM_ROTATION, 0.6).x, scene.keyedParam(root, Param::Rotation, 0.6).x);
}

TEST_F(StandinEvaluationTest, DrivenItemsReadTheKeysHandlersWrote) {
    apply(root);
    host.evaluate(0.75);
    EXPECT_DOUBLE_EQ(host.parameter(follower, HOST_PARAM_POSITION, 0.75).y, 0.5 + 1.5);
    EXPECT_DOUBLE_EQ(host.worldPosition(follower, 0.75).y, 2.0);
    host.evaluate(2.0);
    EXPECT_DOUBLE_EQ(host.worldPosition(follower, 2.0).y, 4.5);
}

TEST_F(StandinEvaluationTest, ParentsRunBeforeChildrenAndSeeNoUnfinishedItem) {
    fake::Instance& onChild = apply(child);
    onChild.watched = standin::toHostItem(root);
    fake::Instance& onRoot = apply(root);
    onRoot.watched = standin::toHostItem(child);
    host.evaluate(1.0);
    EXPECT_EQ(evaluations(), (std::vector<std::string>{"evaluate Root", "evaluate Child"}));
    // Root ran first and saw the child's keyed motion (world z 1 + 1); the child saw Root done.
    EXPECT_EQ(onRoot.watchedWorldZ, 2.0);
    EXPECT_EQ(onChild.watchedWorldZ, 2.0);
    EXPECT_EQ(host.instances().size(), 2u);
}

TEST_F(StandinEvaluationTest, HandlersOnOneItemChainInTheOrderApplied) {
    fake::Instance& first = apply(root);
    fake::Instance& second = apply(root);
    second.heading = 0.25;
    host.evaluate(0.0);
    EXPECT_EQ(first.readPositionZ, 1.0);
    EXPECT_EQ(second.readPositionZ, 2.0);  // the first one's write
    EXPECT_EQ(host.parameter(root, HOST_PARAM_POSITION, 0.0).z, 3.0);
    EXPECT_EQ(host.parameter(root, HOST_PARAM_ROTATION, 0.0).x, 0.25);
}

TEST_F(StandinEvaluationTest, AccessRecordDescribesTheCall) {
    host.registerServer(HOST_MOTION_HANDLER_CLASS, "Seen", Seen::activate);
    std::string error;
    ASSERT_NE(host.applyHandler(root, "Seen", error), 0u) << error;
    scene.setFps(24.0);
    host.evaluate(0.5);
    EXPECT_EQ(Seen::frame, 12);
    EXPECT_EQ(Seen::item, standin::toHostItem(root));
    EXPECT_EQ(Seen::time, 0.5);
}

}  // namespace
