// The stand-in host with the plug-in file loaded, and the arm rig the tests apply it to (the
// default rig of support/arm_rig.h, with the hand and the controller named as asked):
//   Arm (object) > Shoulder (object) > UpperArm > Forearm > Hand (bones of Shoulder, 3.0 / 2.5 / 1.0)
//   Arm > HandCtrl
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "standin/handles.h"
#include "standin/host.h"
#include "standin/scene.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

namespace plugin_test {

// Named by the rig's roles: top (Arm), root (Shoulder), upper, middle, end (Hand), controller.
using Arm = qm_test::ArmRig;

class PluginHost : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
    }

    standin::Scene& scene() { return host.scene(); }

    Arm buildArm(const std::string& handName = "Hand", const std::string& controllerName = "HandCtrl") {
        qm_test::ArmLayout layout;
        layout.end = handName;
        layout.controller = controllerName;
        return qm_test::buildArm(scene(), layout);
    }

    standin::InstanceId apply(standin::ItemId item) {
        std::string error;
        const standin::InstanceId id = qm_test::applyHandler(host, item, error);
        EXPECT_NE(id, 0u) << error;
        return id;
    }

    // What the instance's save entry writes.
    standin::DataStream saved(standin::InstanceId id) { return qm_test::savedBlock(host, id); }

    // The keys of a channel of the root's solver group; none without the group or the channel.
    std::vector<standin::KeyData> solverKeys(standin::ItemId root, const std::string& channel) {
        const standin::EnvelopeId envelope = qm_test::solverEnvelope(scene(), root, channel);
        return envelope == standin::kNone ? std::vector<standin::KeyData>{} : scene().keys(envelope);
    }
    // The number of output channels of the root's solver group with a key at the time: the
    // evaluation of a bound rig keys all four.
    std::size_t outputsKeyedAt(standin::ItemId root, double time) {
        std::size_t keyed = 0;
        for (const std::string& channel : qm_test::kOutputChannels) {
            for (const standin::KeyData& key : solverKeys(root, channel))
                keyed += key.time == time ? 1 : 0;
        }
        return keyed;
    }

    // How far the hand lands from the controller placed at `at` (in its parent's space), with the
    // bones following the solver's channels, after an evaluation at time 0: about 0 for a limb
    // bound with the rest lengths of the upper and the middle bone.
    double handMiss(const Arm& arm, standin::ItemId hand, standin::ItemId controller, const standin::Vec3& at) {
        qm_test::followSolverChannels(scene(), arm);
        scene().setParam(controller, standin::Param::Position, at);
        host.evaluate(0.0);
        const standin::Vec3 a = host.worldPosition(hand, 0.0);
        const standin::Vec3 b = host.worldPosition(controller, 0.0);
        return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
    }

    // Direct subgroups of the item's own channel group named "Quellomark".
    std::vector<standin::GroupId> solverGroups(standin::ItemId root) { return qm_test::solverGroups(scene(), root); }

    std::vector<std::string> envelopeNames(standin::GroupId group) { return qm_test::envelopeNames(scene(), group); }

    standin::Host host;
};

}  // namespace plugin_test
