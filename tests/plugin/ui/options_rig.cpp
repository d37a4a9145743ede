/*
 * Builds the scene the panel tests share and opens the panel in it. The order matters: the servers
 * are attached first, applyToArm then puts the handler on the arm's root by server name and
 * fetches its interface, and openOptionsWith calls through that interface.
 */
#include "options_rig.h"

#include "host/motion_handler.h"
#include "module/module_entries.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

namespace uitest {

ArmItems buildArm(standin::Scene& scene, bool withBones) {
    using standin::ItemKind;
    qm_test::ArmLayout layout;
    layout.ancestors = {"Body"};
    layout.upperLength = 1.0;
    layout.middleLength = 0.8;
    layout.endLength = 0.3;
    layout.withBones = withBones;
    // The default controller is searched for below the top of the root's hierarchy: HandCtrl
    // goes under Body.
    ArmItems arm;
    // Only the base part is assigned, which leaves the ids declared in ArmItems to be filled in
    // below.
    static_cast<qm_test::ArmRig&>(arm) = qm_test::buildArm(scene, layout);
    arm.elbowCtrl = scene.createItem(ItemKind::Object, "ElbowCtrl", arm.top);
    arm.light = scene.createItem(ItemKind::Light, "Light");
    arm.camera = scene.createItem(ItemKind::Camera, "Camera");
    return arm;
}

void ArmRig::SetUp() {
    attachPlugin();
    // A failed ASSERT in attachPlugin leaves only that function, so the failure has to be checked
    // here before the arm is built.
    if (HasFatalFailure()) return;
    applyToArm(true);
}

void ArmRig::attachPlugin() {
    server = "QuellomarkLinked";
    ASSERT_TRUE(host.registerServer(HOST_MOTION_HANDLER_CLASS, server, qm::activateHandler));
    ASSERT_TRUE(host.registerServer(HOST_MOTION_INTERFACE_CLASS, server, qm::activateInterface));
}

void LoadedArmRig::attachPlugin() {
    // applyToArm looks the handler up by this name, so it must be the one the built plug-in
    // registers.
    server = qm_test::kServerName;
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
}

void ArmRig::applyToArm(bool withBones) {
    std::string error;
    panels.install(host);
    arm = buildArm(host.scene(), withBones);
    handler = qm_test::applyHandler(host, arm.root, error, server.c_str());
    ASSERT_NE(handler, 0u) << error;
    interface = host.interfaceFor(handler, error);
    ASSERT_NE(interface, nullptr) << error;
    ASSERT_NE(interface->options, nullptr);
}

HostError ArmRig::openOptionsWith(std::vector<standin::PanelAction> actions, standin::OnRefusal onRefusal) {
    panels.queueScript({std::move(actions), onRefusal});
    host.makeCurrent();
    return interface->options(interface->inst);
}

const standin::PanelSession& ArmRig::session() const {
    // With no session yet, a static empty one is returned, so the reference stays valid and a
    // test's snapshot count check fails cleanly.
    static const standin::PanelSession none;
    const standin::PanelSession* last = panels.lastSession();
    return last != nullptr ? *last : none;
}

qm::SolverInstance& ArmRig::instance() const {
    // The cast holds only when the handler was made by the code linked into this test.
    auto* const record = static_cast<qm::SolverInstance*>(qm_test::pluginInstance(host, handler));
    EXPECT_NE(record, nullptr);
    return *record;
}

}  // namespace uitest
