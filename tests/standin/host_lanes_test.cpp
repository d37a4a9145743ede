// The host's independent groups of instances, and their evaluation in lanes on several threads
// against the evaluation of the whole scene on one, with the plug-in file.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "standin/host.h"

namespace {

using standin::Host;
using standin::ItemId;
using standin::Scene;

// An arm as the demonstration scene has it: Shoulder<i> with three bones, the hand's controller
// Hand<i>Ctrl keyed to move along X, a little differently for each arm.
struct Arm {
    ItemId shoulder, upper, forearm, hand, controller;
};

Arm addArm(Scene& scene, int i) {
    const std::string n = std::to_string(i);
    Arm arm{};
    arm.shoulder = scene.createItem(standin::ItemKind::Object, "Shoulder" + n);
    arm.upper = scene.createBone(arm.shoulder, "UpperArm" + n, arm.shoulder, 1.0);
    arm.forearm = scene.createBone(arm.shoulder, "Forearm" + n, arm.upper, 0.8);
    arm.hand = scene.createBone(arm.shoulder, "Hand" + n, arm.forearm, 0.3);
    scene.setParam(arm.forearm, standin::Param::Position, {0.0, 0.0, 1.0});
    scene.setParam(arm.hand, standin::Param::Position, {0.0, 0.0, 0.8});
    arm.controller = scene.createItem(standin::ItemKind::Object, "Hand" + n + "Ctrl");
    for (int k = 0; k <= 4; ++k)
        scene.setParam(arm.controller, standin::Param::Position, {0.3 - 0.4 * k + 0.05 * i, 0.5 + 0.1 * k, 1.2}, k);
    return arm;
}

struct Rigs {
    std::vector<Arm> arms;
    std::vector<standin::InstanceId> instances;  // one per arm
};

using Wiring = std::function<void(Scene&, std::vector<Arm>&)>;

// The arms, each after `spacing` items of nothing but a name, then `wire` (which may choose other
// controllers, move them or add drivers), then the handler on each, its controller and end item
// stored as a scene file stores them.
Rigs makeRigs(Host& host, int count, const Wiring& wire, int spacing = 0) {
    Rigs rigs;
    Scene& scene = host.scene();
    scene.setFrameRange(0, 120);
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < spacing; ++k)
            scene.createItem(standin::ItemKind::Object, "Bare" + std::to_string(i) + "_" + std::to_string(k));
        rigs.arms.push_back(addArm(scene, i));
    }
    if (wire) wire(scene, rigs.arms);
    std::string error;
    for (const Arm& arm : rigs.arms) {
        const standin::InstanceId id = host.applyHandler(arm.shoulder, "Quellomark", error);
        EXPECT_NE(id, 0u) << error;
        const standin::DataStream data{standin::StreamValue::makeText(scene.name(arm.controller)),
                                       standin::StreamValue::makeText(scene.name(arm.hand)),
                                       standin::StreamValue::makeFloat(0.001f),
                                       standin::StreamValue::makeFloat(0.4f),
                                       standin::StreamValue::makeEnvelope({{0.0, 0.0}}),
                                       standin::StreamValue::makeEnvelope({}),
                                       standin::StreamValue::makeEnvelope({{0.0, 1.0}})};
        EXPECT_TRUE(host.loadInstanceData(id, data, error)) << error;
        rigs.instances.push_back(id);
    }
    return rigs;
}

bool loadPlugin(Host& host) {
    std::string error;
    const bool loaded = host.loadPlugin(QM_PLUGIN_PATH, error);
    EXPECT_TRUE(loaded) << error;
    return loaded;
}

// Which arms share a group: for each arm, the index of the first arm of its group.
std::vector<int> groupingOf(Host& host, const Rigs& rigs, const std::vector<ItemId>& also = {}) {
    const std::vector<Host::IndependentGroup> groups = host.independentGroups(also);
    std::vector<int> first(rigs.instances.size(), -1);
    for (const Host::IndependentGroup& group : groups) {
        int lowest = -1;
        for (std::size_t a = 0; a < rigs.instances.size(); ++a)
            for (const standin::InstanceId id : group.instances)
                if (id == rigs.instances[a] && lowest < 0) lowest = static_cast<int>(a);
        for (std::size_t a = 0; a < rigs.instances.size(); ++a)
            for (const standin::InstanceId id : group.instances)
                if (id == rigs.instances[a]) first[a] = lowest;
    }
    return first;
}

struct GroupingCase {
    const char* name;
    Wiring wire;
    std::vector<int> expected;  // per arm, the first arm of its group
};

TEST(Lanes, RigsAreGroupedByTheTreesTheyTouch) {
    const std::vector<GroupingCase> cases = {
        {"independent", nullptr, {0, 1, 2, 3}},
        // Arm 2's controller is a child of arm 0's hand: arm 2 reads what arm 0 bent.
        {"controller under another arm's bone",
         [](Scene& scene, std::vector<Arm>& arms) { scene.setParent(arms[2].controller, arms[0].hand); },
         {0, 1, 0, 3}},
        // Arm 3's controller is arm 1's forearm.
        {"controller is another arm's bone",
         [](Scene&, std::vector<Arm>& arms) { arms[3].controller = arms[1].forearm; },
         {0, 1, 2, 1}},
        // Arm 1's controller follows arm 2's elbow angle.
        {"driver across arms",
         [](Scene& scene, std::vector<Arm>& arms) {
             scene.setDriver(arms[1].controller, standin::Param::Position, 1,
                             {{scene.name(arms[2].shoulder), {"Quellomark"}, "AngleArm2"}, 0.0, 1.0});
         },
         {0, 1, 1, 3}},
        // Two arms under one parent are one tree.
        {"one tree",
         [](Scene& scene, std::vector<Arm>& arms) {
             const ItemId body = scene.createItem(standin::ItemKind::Object, "Body");
             scene.setParent(arms[0].shoulder, body);
             scene.setParent(arms[3].shoulder, body);
         },
         {0, 1, 2, 0}},
    };
    for (const GroupingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        if (!loadPlugin(host)) return;
        const Rigs rigs = makeRigs(host, 4, c.wire);
        host.evaluate(0.0);
        EXPECT_EQ(groupingOf(host, rigs), c.expected);
    }
}

TEST(Lanes, AskedItemsJoinTheGroupOfTheirTree) {
    Host host;
    if (!loadPlugin(host)) return;
    const Rigs rigs = makeRigs(host, 3, nullptr);
    const ItemId loose = host.scene().createItem(standin::ItemKind::Object, "Loose");
    // The stored names are looked up at the first evaluation.
    host.evaluate(0.0);
    const std::vector<Host::IndependentGroup> groups =
        host.independentGroups({rigs.arms[1].hand, loose, rigs.arms[1].controller});
    ASSERT_EQ(groups.size(), 4u);
    for (const Host::IndependentGroup& group : groups) {
        if (group.instances.empty()) {
            EXPECT_EQ(group.items, std::vector<ItemId>{loose});
        } else if (group.instances.front() == rigs.instances[1]) {
            EXPECT_EQ(group.items, (std::vector<ItemId>{rigs.arms[1].hand, rigs.arms[1].controller}));
        } else {
            EXPECT_TRUE(group.items.empty());
        }
    }
}

TEST(Lanes, ItemsOfTreesWithoutRigsShareOneGroup) {
    Host host;
    if (!loadPlugin(host)) return;
    const Rigs rigs = makeRigs(host, 2, nullptr);
    Scene& scene = host.scene();
    const ItemId first = scene.createItem(standin::ItemKind::Object, "First");
    const ItemId child = scene.createItem(standin::ItemKind::Object, "Child");
    scene.setParent(child, first);
    const ItemId second = scene.createItem(standin::ItemKind::Object, "Second");
    host.evaluate(0.0);
    // Three trees of no rig, and an arm's hand between them.
    const std::vector<Host::IndependentGroup> groups =
        host.independentGroups({second, rigs.arms[0].hand, child, first, second});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].items, std::vector<ItemId>{rigs.arms[0].hand});
    EXPECT_TRUE(groups[1].items.empty());
    EXPECT_TRUE(groups.back().instances.empty());
    EXPECT_EQ(groups.back().items, (std::vector<ItemId>{second, child, first, second}));
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// What a rig did at a time: its root's rotation and the world positions along the arm.
std::vector<double> poseOf(Host& host, const Arm& arm, double time) {
    std::vector<double> pose;
    const standin::Vec3 rotation = host.parameter(arm.shoulder, HOST_PARAM_ROTATION, time);
    pose.insert(pose.end(), {rotation.x, rotation.y, rotation.z});
    for (const ItemId item : {arm.upper, arm.forearm, arm.hand, arm.controller}) {
        const standin::Vec3 at = host.worldPosition(item, time);
        pose.insert(pose.end(), {at.x, at.y, at.z});
    }
    return pose;
}

// Arms side by side, and arms far apart among items of nothing else, whose items a lane keeps in
// pages of their own with none between.
class LaneSpacing : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Lanes, LaneSpacing, ::testing::Values(0, 300));

TEST_P(LaneSpacing, ThreadsEvaluateAsOneThreadDoes) {
    // Arm 3 follows arm 1's forearm: a group of two, in the host's order.
    const Wiring wire = [](Scene&, std::vector<Arm>& arms) { arms[3].controller = arms[1].forearm; };
    constexpr int kArms = 6;
    constexpr int kFrames = 90;
    Host one, many;
    if (!loadPlugin(one) || !loadPlugin(many)) return;
    const Rigs rigsOne = makeRigs(one, kArms, wire, GetParam());
    const Rigs rigs = makeRigs(many, kArms, wire, GetParam());
    const double fps = one.scene().fps();

    // One thread: the whole scene at each time.
    std::vector<std::vector<double>> expected;
    for (int f = 0; f < kFrames; ++f) {
        one.evaluate(f / fps);
        for (const Arm& arm : rigsOne.arms)
            expected.push_back(poseOf(one, arm, f / fps));
    }

    // Lanes: after the first time, each group on a thread of its own, every time in order.
    many.evaluate(0.0);
    const std::vector<Host::IndependentGroup> groups = many.independentGroups({});
    ASSERT_EQ(groups.size(), static_cast<std::size_t>(kArms - 1));
    std::vector<std::vector<double>> got(expected.size());
    for (const Arm& arm : rigs.arms)
        got[static_cast<std::size_t>(&arm - rigs.arms.data())] = poseOf(many, arm, 0.0);
    std::vector<Host::Lane> lanes;
    for (std::size_t g = 0; g < groups.size(); ++g)
        lanes.emplace_back(many);
    many.scene().setConcurrentChanges(true);
    std::vector<std::thread> threads;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        threads.emplace_back([&, g] {
            Host::Lane& lane = lanes[g];
            const Host::Lane::Entered entered(lane);
            for (int f = 1; f < kFrames; ++f) {
                lane.evaluate(groups[g].instances, f / fps);
                for (std::size_t a = 0; a < rigs.arms.size(); ++a)
                    for (const standin::InstanceId id : groups[g].instances)
                        if (id == rigs.instances[a])
                            got[static_cast<std::size_t>(f) * kArms + a] = poseOf(many, rigs.arms[a], f / fps);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    many.scene().setConcurrentChanges(false);
    many.joinLanes(lanes);

    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(got[i].size(), expected[i].size()) << "frame " << i / kArms << ", arm " << i % kArms;
        for (std::size_t v = 0; v < expected[i].size(); ++v)
            EXPECT_TRUE(sameBits(got[i][v], expected[i][v]))
                << "frame " << i / kArms << ", arm " << i % kArms << ", value " << v << ": " << got[i][v] << " vs "
                << expected[i][v];
    }
    // Once joined, the host answers for the last time as one thread's host does.
    const double last = (kFrames - 1) / fps;
    EXPECT_TRUE(many.hasEvaluation());
    EXPECT_EQ(many.evaluationTime(), last);
    for (int a = 0; a < kArms; ++a) {
        const std::vector<double> joined = poseOf(many, rigs.arms[static_cast<std::size_t>(a)], last);
        const std::vector<double> single = poseOf(one, rigsOne.arms[static_cast<std::size_t>(a)], last);
        for (std::size_t v = 0; v < single.size(); ++v)
            EXPECT_TRUE(sameBits(joined[v], single[v])) << "arm " << a << ", value " << v;
    }
    // The keys each instance wrote, as one thread's.
    for (std::size_t a = 0; a < rigs.arms.size(); ++a) {
        const standin::GroupId group =
            many.scene().findGroup(many.scene().itemGroup(rigs.arms[a].shoulder), "Quellomark");
        const standin::GroupId groupOne =
            one.scene().findGroup(one.scene().itemGroup(rigsOne.arms[a].shoulder), "Quellomark");
        for (const char* name : {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3"}) {
            const std::vector<standin::KeyData> keys = many.scene().keys(many.scene().findEnvelope(group, name));
            const std::vector<standin::KeyData> keysOne = one.scene().keys(one.scene().findEnvelope(groupOne, name));
            ASSERT_EQ(keys.size(), keysOne.size()) << name;
            EXPECT_EQ(keys.size(), static_cast<std::size_t>(kFrames)) << name;
            for (std::size_t k = 0; k < keys.size(); ++k)
                EXPECT_TRUE(sameBits(keys[k].value, keysOne[k].value) && sameBits(keys[k].time, keysOne[k].time))
                    << name << " key " << k;
        }
    }
}

}  // namespace
