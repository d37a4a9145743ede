// The stand-in host with the plug-in file loaded, and the arm rig the tests apply it to:
//   Arm (null) > Shoulder (object) > UpperArm > Forearm > Hand (bones of Shoulder)
//   Arm > HandCtrl
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance/solver_instance.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/scene.h"

namespace plugin_test {

inline constexpr const char* serverName = "Quellomark";
inline const std::vector<std::string> solverChannels = {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3",
                                                         "IKFKBlend", "CtrlRotConst", "Stretch"};

struct Arm {
    standin::ItemId arm = standin::kNone;
    standin::ItemId shoulder = standin::kNone;
    standin::ItemId upperArm = standin::kNone;
    standin::ItemId forearm = standin::kNone;
    standin::ItemId hand = standin::kNone;
    standin::ItemId handCtrl = standin::kNone;
};

class PluginHost : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.loadPlugin(QM_PLUGIN_PATH, error)) << error;
    }

    standin::Scene& scene() { return host.scene(); }

    Arm buildArm(const std::string& handName = "Hand", const std::string& controllerName = "HandCtrl") {
        Arm made;
        made.arm = scene().createItem(standin::ItemKind::Object, "Arm");
        made.shoulder = scene().createItem(standin::ItemKind::Object, "Shoulder", made.arm);
        made.upperArm = scene().createBone(made.shoulder, "UpperArm", standin::kNone, 3.0);
        made.forearm = scene().createBone(made.shoulder, "Forearm", made.upperArm, 2.5);
        made.hand = scene().createBone(made.shoulder, handName, made.forearm, 1.0);
        made.handCtrl = scene().createItem(standin::ItemKind::Object, controllerName, made.arm);
        return made;
    }

    standin::InstanceId apply(standin::ItemId item) {
        std::string error;
        const standin::InstanceId id = host.applyHandler(item, serverName, error);
        EXPECT_NE(id, 0u) << error;
        return id;
    }

    // The plug-in's own record of an instance, for what the host cannot show.
    qm::SolverInstance& record(standin::InstanceId id) {
        standin::InstanceInfo info;
        EXPECT_TRUE(host.instanceInfo(id, info));
        EXPECT_NE(info.instance, nullptr);
        return *static_cast<qm::SolverInstance*>(info.instance);
    }

    // Direct subgroups of the item's own channel group named "Quellomark".
    std::vector<standin::GroupId> solverGroups(standin::ItemId root) {
        std::vector<standin::GroupId> found;
        const standin::GroupId own = scene().itemGroup(root);
        for (standin::GroupId g = scene().nextGroup(own, standin::kNone); g != standin::kNone;
             g = scene().nextGroup(own, g)) {
            if (scene().groupName(g) == "Quellomark") found.push_back(g);
        }
        return found;
    }

    std::vector<std::string> envelopeNames(standin::GroupId group) {
        std::vector<std::string> names;
        for (standin::EnvelopeId e = scene().nextEnvelope(group, standin::kNone); e != standin::kNone;
             e = scene().nextEnvelope(group, e)) {
            names.push_back(scene().envelopeName(e));
        }
        return names;
    }

    standin::Host host;
};

}  // namespace plugin_test
