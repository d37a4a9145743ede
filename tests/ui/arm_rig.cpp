/*
 * Builds the arm scene and the fixture that the panel tests share. SetUp() loads the plug-in,
 * installs the panel services, applies the handler to the shoulder and fetches its interface;
 * tests then queue a script, open the options and look at the session or the instance.
 */
#include "arm_rig.h"

namespace uitest {

// Without bones the three bone ids stay 0, while the other items are still made.
ArmItems buildArm(standin::Scene& scene, bool withBones) {
    using standin::ItemKind;
    ArmItems arm;
    arm.body = scene.createItem(ItemKind::Object, "Body");
    arm.shoulder = scene.createItem(ItemKind::Object, "Shoulder", arm.body);
    if (withBones) {
        arm.upperArm = scene.createBone(arm.shoulder, "UpperArm", standin::kNone, 1.0);
        arm.forearm = scene.createBone(arm.shoulder, "Forearm", arm.upperArm, 0.8);
        arm.hand = scene.createBone(arm.shoulder, "Hand", arm.forearm, 0.3);
    }
    // The default controller is searched for below the top of the root's hierarchy.
    arm.handCtrl = scene.createItem(ItemKind::Object, "HandCtrl", arm.body);
    arm.elbowCtrl = scene.createItem(ItemKind::Object, "ElbowCtrl", arm.body);
    arm.light = scene.createItem(ItemKind::Light, "Light");
    arm.camera = scene.createItem(ItemKind::Camera, "Camera");
    return arm;
}

void ArmRig::SetUp() {
    std::string error;
    ASSERT_TRUE(host.loadPlugin(QM_PLUGIN_PATH, error)) << error;
    panels.install(host);
    arm = buildArm(host.scene());
    handler = host.applyHandler(arm.shoulder, "Quellomark", error);
    ASSERT_NE(handler, 0u) << error;
    interface = host.interfaceFor(handler, error);
    ASSERT_NE(interface, nullptr) << error;
    ASSERT_NE(interface->options, nullptr);
}

HostError ArmRig::openOptionsWith(std::vector<standin::PanelAction> actions, standin::OnRefusal onRefusal) {
    // The script has to be waiting before the options entry is called, as the entry is what opens
    // the panel.
    panels.queueScript({std::move(actions), onRefusal});
    host.makeCurrent();
    return interface->options(interface->inst);
}

const standin::PanelSession& ArmRig::session() const {
    // Static, so that the returned reference stays valid when no session has been recorded.
    static const standin::PanelSession none;
    const standin::PanelSession* last = panels.lastSession();
    return last != nullptr ? *last : none;
}

qm::SolverInstance& ArmRig::instance() const {
    standin::InstanceInfo info;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(host.instanceInfo(handler, info));
    return *static_cast<qm::SolverInstance*>(info.instance);
}

}  // namespace uitest
