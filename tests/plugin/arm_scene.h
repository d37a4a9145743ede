// The stand-in host with the plug-in file loaded, and the arm rig the tests apply it to (the
// default rig of support/arm_rig.h, with the hand and the controller named as asked):
//   Arm (object) > Shoulder (object) > UpperArm > Forearm > Hand (bones of Shoulder, 3.0 / 2.5 / 1.0)
//   Arm > HandCtrl
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/solver_instance.h"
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

    // The plug-in's own record of an instance, for what the host cannot show.
    qm::SolverInstance& record(standin::InstanceId id) {
        qm::SolverInstance* const found = qm_test::solverRecord(host, id);
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // Direct subgroups of the item's own channel group named "Quellomark".
    std::vector<standin::GroupId> solverGroups(standin::ItemId root) { return qm_test::solverGroups(scene(), root); }

    std::vector<std::string> envelopeNames(standin::GroupId group) { return qm_test::envelopeNames(scene(), group); }

    standin::Host host;
};

}  // namespace plugin_test
