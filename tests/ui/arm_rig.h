// A stand-in host with the plug-in file loaded, the panel services installed and an arm whose
// root carries the Quellomark handler: the common ground of the options panel tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/interface_record.h"
#include "record/solver_instance.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/panels/panel_system.h"

namespace uitest {

// Body (object) holding Shoulder (object, the root) > UpperArm > Forearm > Hand (bones, 1.0 / 0.8 /
// 0.3) and the objects HandCtrl and ElbowCtrl; a light and a camera. The arm is the rig of
// support/arm_rig.h; ElbowCtrl, the light and the camera are added to it here.
struct ArmItems {
    standin::ItemId body = 0;
    standin::ItemId shoulder = 0;
    standin::ItemId upperArm = 0;
    standin::ItemId forearm = 0;
    standin::ItemId hand = 0;
    standin::ItemId handCtrl = 0;
    standin::ItemId elbowCtrl = 0;
    standin::ItemId light = 0;
    standin::ItemId camera = 0;
};

ArmItems buildArm(standin::Scene& scene, bool withBones = true);

class ArmRig : public testing::Test {
protected:
    void SetUp() override;

    // The options entry of the root's interface, called after queueing the script.
    HostError openOptionsWith(std::vector<standin::PanelAction> actions,
                              standin::OnRefusal onRefusal = standin::OnRefusal::GoOn);
    const standin::PanelSession& session() const;
    // The instance the plug-in made for the root (same build, same layout).
    qm::SolverInstance& instance() const;
    HostItem hostItem(standin::ItemId id) const { return standin::toHostItem(id); }

    standin::Host host;
    standin::PanelSystem panels;
    ArmItems arm;
    standin::InstanceId handler = 0;
    HostInterface* interface = nullptr;
};

}  // namespace uitest
