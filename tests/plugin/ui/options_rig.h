// A stand-in host with the panel services installed and an arm whose root carries the handler:
// the common ground of the options panel tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/interface_record.h"
#include "record/solver_instance.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "standin/panels/panel_system.h"
#include "support/arm_rig.h"

namespace uitest {

// Body (object) holding Shoulder (object, the root) > UpperArm > Forearm > Hand (bones, 1.0 / 0.8 /
// 0.3) and the objects HandCtrl and ElbowCtrl; a light and a camera. The arm is the rig of
// support/arm_rig.h; ElbowCtrl, the light and the camera are added to it here.
struct ArmItems : qm_test::ArmRig {
    standin::ItemId elbowCtrl = 0;
    standin::ItemId light = 0;
    standin::ItemId camera = 0;
};

ArmItems buildArm(standin::Scene& scene, bool withBones = true);

// The plug-in's code linked in and offered to the host as the two servers "QuellomarkLinked", so
// that a test can read and set the instance record the options panel works on.
class ArmRig : public testing::Test {
protected:
    void SetUp() override;

    // Makes the servers known to the host and names them in `server`.
    virtual void attachPlugin();
    // Builds the arm (with or without bones) and applies the handler to the root.
    void applyToArm(bool withBones);
    // The options entry of the root's interface, called after queueing the script.
    HostError openOptionsWith(std::vector<standin::PanelAction> actions,
                              standin::OnRefusal onRefusal = standin::OnRefusal::GoOn);
    const standin::PanelSession& session() const;
    // The linked code's record of the root's instance.
    qm::SolverInstance& instance() const;
    HostItem hostItem(standin::ItemId id) const { return standin::toHostItem(id); }

    standin::Host host;
    standin::PanelSystem panels;
    std::string server;
    ArmItems arm;
    standin::InstanceId handler = 0;
    HostInterface* interface = nullptr;
};

// The same with the plug-in file of this build loaded: what it shows of the instance is what its
// save entry writes.
class LoadedArmRig : public ArmRig {
protected:
    void attachPlugin() override;
};

}  // namespace uitest
