// Host::evaluate of a scene whose structure and instances stay the same makes no heap allocation
// once warm, and the order it keeps follows every change of the hierarchy and of the instances.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/host_types.h"
#include "host/motion_handler.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "support/allocation_counter.h"

namespace {

using standin::InstanceId;
using standin::ItemId;
using standin::ItemKind;
using standin::Param;

// A handler that allocates nothing itself: it reads its item's rotation and world position
// through the access record, writes a turned rotation and logs its tag into a fixed table.
struct Turner {
    // Set by the tests after the instance exists; until then a handler would log 0.
    int tag = 0;

    // Shared by all instances, so the entries show the order across handlers. The fixed size keeps
    // logging off the heap, which the allocation count relies on.
    static inline std::array<int, 64> log{};
    static inline std::size_t logged = 0;

    static void HOST_CALL evaluate(HostInstance inst, const HostMotionAccess* access) {
        const auto* self = static_cast<Turner*>(inst);
        // Runs past the 64th are not logged, so logged never exceeds the table and ranOrder can
        // use it as an end position. The long frame loops do fill it.
        if (logged < log.size()) log[logged++] = self->tag;
        double rotation[3] = {0, 0, 0};
        double world[3] = {0, 0, 0};
        access->read(access->data, HOST_PARAM_ROTATION, access->time, rotation);
        access->read(access->data, HOST_PARAM_WORLD_POSITION, access->time, world);
        // The result depends on the world position, so a test can tell from the value that both
        // reads worked: a world z of 1 turns x by 0.25 + 0.01 = 0.26.
        rotation[0] += 0.25 + world[2] * 0.01;
        access->write(access->data, HOST_PARAM_ROTATION, rotation);
    }
    // Fills in the handler's callbacks. The lambdas capture nothing, as they must to convert to
    // plain function pointers, and the new in create is paired with the delete in destroy.
    static int HOST_CALL activate(std::int32_t, HostGlobalFunc, void* local, void*) {
        auto* h = static_cast<HostMotionHandler*>(local);
        h->inst->create = [](void*, HostItem, HostError*) -> HostInstance { return new Turner; };
        h->inst->destroy = [](HostInstance inst) { delete static_cast<Turner*>(inst); };
        h->evaluate = evaluate;
        return 0;
    }
};

// Public: the steps below change the fixture from lambdas.
class StandinEvaluationAllocationTest : public testing::Test {
public:
    void SetUp() override {
        // The log is static and outlives the fixture, so entries of an earlier test have to be
        // dropped.
        Turner::logged = 0;
        ASSERT_TRUE(host.registerServer(HOST_MOTION_HANDLER_CLASS, "Turner", Turner::activate));
    }

    // Two position keys with different z make the item move, so evaluations at different times
    // have different motion to work out.
    ItemId item(const std::string& name, ItemId parent = standin::kNone) {
        const ItemId id = scene.createItem(ItemKind::Object, name, parent);
        scene.setParam(id, Param::Position, {0, 0, 1});
        scene.setParam(id, Param::Position, {0, 0, 3}, 1.0);
        return id;
    }

    InstanceId apply(ItemId on, int tag) {
        std::string error;
        const InstanceId id = host.applyHandler(on, "Turner", error, false);
        EXPECT_NE(id, 0u) << error;
        standin::InstanceInfo info;
        host.instanceInfo(id, info);
        // The cast holds because create returned this very pointer as a Turner.
        static_cast<Turner*>(info.instance)->tag = tag;
        return id;
    }

    // The tags of the handlers in the order one evaluation ran them.
    std::vector<int> ranOrder(double time = 0.5) {
        Turner::logged = 0;
        host.evaluate(time);
        return {Turner::log.begin(), Turner::log.begin() + static_cast<std::ptrdiff_t>(Turner::logged)};
    }

    standin::Host host;
    // Bound to the host's scene, so host must be declared first. It is still used after
    // clearScene.
    standin::Scene& scene = host.scene();
};

TEST_F(StandinEvaluationAllocationTest, WarmEvaluationOfAnUnchangedSceneAllocatesNothing) {
    // A chain four deep with handlers at several levels, two on one item, and a sibling tree.
    const ItemId top = item("Top");
    const ItemId mid = item("Mid", top);
    const ItemId low = item("Low", mid);
    const ItemId leaf = item("Leaf", low);
    const ItemId side = item("Side");
    const ItemId sideChild = item("SideChild", side);
    // Applied out of hierarchy order on purpose: the expected order 5, 2, 3, 1, 4 then can't come
    // from the order of application, except for 2 and 3, which share Mid.
    apply(leaf, 1);
    apply(mid, 2);
    apply(mid, 3);
    apply(sideChild, 4);
    apply(top, 5);
    // Warm-up: whatever the host allocates on its first evaluations happens before counting
    // starts.
    for (int i = 0; i < 4; ++i)
        host.evaluate(0.1 * i);

    struct Case {
        const char* what;
        int evaluations;
        bool keysBetween;  // new keys (values, not structure) between the evaluations
    };
    const Case cases[] = {
        {"same time again", 1, false},
        {"frame after frame", 60, false},
        {"keys changed between evaluations", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t allocations = 0;
        for (int i = 0; i < c.evaluations; ++i) {
            const double time = c.evaluations == 1 ? 0.3 : 0.05 * i;
            // Stays outside the counted span, since storing a new key may itself allocate. Each
            // pass writes a new time, 2.0 + i, so a key is added and not just replaced.
            if (c.keysBetween) scene.setParam(low, Param::Position, {0, 0, 1.0 + i}, 2.0 + i);
            qm_test::startCounting();
            host.evaluate(time);
            allocations += qm_test::stopCounting().all;
        }
        EXPECT_EQ(allocations, 0u);
    }
    // What the handlers wrote still holds: the evaluation ran and was not skipped.
    EXPECT_EQ(ranOrder(0.0), (std::vector<int>{5, 2, 3, 1, 4}));
    // Still 0.26 after dozens of evaluations: the handler reads the unturned rotation each time,
    // so its writes do not add up.
    EXPECT_DOUBLE_EQ(host.motion(top, 0.0)[Param::Rotation].x, 0.25 + 1.0 * 0.01);
}

TEST_F(StandinEvaluationAllocationTest, WarmLaneAllocatesNothing) {
    // Two chains far apart among items of nothing else: the lane's tables hold a page of each.
    for (int i = 0; i < 200; ++i)
        scene.createItem(ItemKind::Object, "Before" + std::to_string(i));
    const ItemId top = item("Top");
    const ItemId low = item("Low", top);
    for (int i = 0; i < 500; ++i)
        scene.createItem(ItemKind::Object, "Between" + std::to_string(i));
    const ItemId far = item("Far");
    const std::vector<InstanceId> instances{apply(low, 1), apply(far, 2)};
    standin::Host::Lane lane(host);
    {
        const standin::Host::Lane::Entered entered(lane);
        for (int i = 0; i < 4; ++i)
            lane.evaluate(instances, 0.1 * i);
        std::uint64_t allocations = 0;
        // Between the two keys, where each item's z is 1 + 2t and Low's world z is twice that.
        for (int i = 0; i < 60; ++i) {
            const double time = 0.015 * i;
            qm_test::startCounting();
            lane.evaluate(instances, time);
            const standin::Vec3 at = host.worldPosition(low, time);
            allocations += qm_test::stopCounting().all;
            EXPECT_DOUBLE_EQ(at.z, 2.0 * (1.0 + 2.0 * time)) << i;
        }
        EXPECT_EQ(allocations, 0u);
    }
    // Once joined, the host answers with what the lane's handlers wrote.
    std::vector<standin::Host::Lane> lanes;
    lanes.push_back(std::move(lane));
    host.joinLanes(lanes);
    EXPECT_DOUBLE_EQ(host.motion(far, 0.015 * 59)[Param::Rotation].x, 0.25 + (1.0 + 2.0 * 0.015 * 59) * 0.01);
}

TEST_F(StandinEvaluationAllocationTest, KeptOrderFollowsEveryChange) {
    const ItemId a = item("A");
    const ItemId b = item("B");
    const ItemId c = item("C", a);
    const InstanceId onA = apply(a, 1);
    apply(b, 2);
    apply(c, 3);
    // Parents run before children and a whole tree before the next top item: A, its child C, then
    // B.
    ASSERT_EQ(ranOrder(), (std::vector<int>{1, 3, 2}));
    ASSERT_EQ(ranOrder(), (std::vector<int>{1, 3, 2}));  // kept

    struct Step {
        const char* what;
        // A plain function pointer, so the steps can't capture and get the fixture and ids as
        // arguments.
        void (*change)(StandinEvaluationAllocationTest&, ItemId, ItemId, ItemId, InstanceId);
        std::vector<int> expected;
    };
    // The steps build on each other, so each expected order assumes all the changes before it.
    // Moving or inserting a step changes the orders after it.
    const std::vector<Step> steps = {
        {"a key only",
         [](auto& t, ItemId, ItemId, ItemId cc, InstanceId) {
             t.scene.setParam(cc, Param::Scale, {2, 2, 2}, 4.0);
         },
         {1, 3, 2}},
        {"C moved under B",
         [](auto& t, ItemId, ItemId bb, ItemId cc, InstanceId) { t.scene.setParent(cc, bb); },
         {1, 2, 3}},
        {"a second handler on A", [](auto& t, ItemId aa, ItemId, ItemId, InstanceId) { t.apply(aa, 4); }, {1, 4, 2, 3}},
        {"the first handler on A removed",
         [](auto& t, ItemId, ItemId, ItemId, InstanceId first) { t.host.removeInstance(first); },
         {4, 2, 3}},
        {"A moved under C",
         [](auto& t, ItemId aa, ItemId, ItemId cc, InstanceId) { t.scene.setParent(aa, cc); },
         {2, 3, 4}},
        {"a handler copied onto a new top item",
         [](auto& t, ItemId, ItemId bb, ItemId, InstanceId) {
             const ItemId fresh = t.item("Fresh");
             std::string error;
             const InstanceId copied = t.host.copyInstance(t.host.instancesOn(bb).front(), fresh, error);
             standin::InstanceInfo info;
             t.host.instanceInfo(copied, info);
             // The copy needs a tag of its own to be told apart from B's handler, which has 2.
             static_cast<Turner*>(info.instance)->tag = 5;
         },
         {2, 3, 4, 5}},
        {"B removed with C and A below it",
         [](auto& t, ItemId, ItemId bb, ItemId, InstanceId) { t.scene.removeItem(bb); },
         {5}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(*this, a, b, c, onA);
        EXPECT_EQ(ranOrder(), s.expected);
        // Catches an instance that outlives its item without running, which the order alone would
        // not show.
        EXPECT_EQ(host.instances().size(), s.expected.size());
    }
}

TEST_F(StandinEvaluationAllocationTest, ReplacedSceneGetsItsOwnOrder) {
    const ItemId a = item("A");
    const ItemId b = item("B");
    apply(b, 1);
    apply(a, 2);
    // A was created first, so its handler runs first although B's was applied first.
    ASSERT_EQ(ranOrder(), (std::vector<int>{2, 1}));
    host.clearScene();
    EXPECT_TRUE(ranOrder().empty());
    const ItemId x = item("X");
    const ItemId y = item("Y", x);
    apply(y, 3);
    apply(x, 4);
    // Again the parent's handler leads although it was applied last, and neither 1 nor 2 from the
    // cleared scene returns.
    EXPECT_EQ(ranOrder(), (std::vector<int>{4, 3}));
}

}  // namespace
