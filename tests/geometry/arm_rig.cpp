#include "arm_rig.h"

namespace geometry_test {

using standin::ItemId;
using standin::ItemKind;
using standin::Param;
using standin::Scene;

namespace {

void keyFrame(Scene& scene, ItemId item, const FramePose& frame) {
    scene.setParam(item, Param::Position, frame.position);
    scene.setParam(item, Param::Rotation, frame.rotation);
    scene.setParam(item, Param::Pivot, frame.pivot);
    scene.setParam(item, Param::PivotRotation, frame.pivotRotation);
    scene.setParam(item, Param::Scale, {frame.scale, frame.scale, frame.scale});
}

void follow(Scene& scene, ItemId item, Param param, int component, const char* channel,
            double offset) {
    standin::Driver driver;
    driver.source = standin::ChannelPath{"Shoulder", {kSolverGroup}, channel};
    driver.offset = offset;
    scene.setDriver(item, param, component, driver);
}

}  // namespace

bool loadSolverPlugin(standin::Host& host, std::string& error) {
    return host.loadPlugin(QM_PLUGIN_PATH, error);
}

ArmRig buildArm(Scene& scene, const ArmLayout& layout) {
    ItemId parent = standin::kNone;
    for (std::size_t i = 0; i < layout.frames.size(); ++i) {
        parent = scene.createItem(ItemKind::Object, "Frame" + std::to_string(i), parent);
        keyFrame(scene, parent, layout.frames[i]);
    }
    ArmRig rig;
    rig.shoulder = scene.createItem(ItemKind::Object, "Shoulder", parent);
    keyFrame(scene, rig.shoulder, layout.shoulder);
    rig.upperArm = scene.createBone(rig.shoulder, "UpperArm", standin::kNone, layout.upperLength);
    rig.forearm = scene.createBone(rig.shoulder, "Forearm", rig.upperArm, layout.lowerLength);
    rig.hand = scene.createBone(rig.shoulder, "Hand", rig.forearm, layout.handLength);
    rig.controller = scene.createItem(ItemKind::Object, "HandCtrl");

    scene.setParam(rig.upperArm, Param::Position, layout.shoulder.pivot);
    follow(scene, rig.upperArm, Param::Rotation, 1, "AngleArm1", 0.0);
    follow(scene, rig.forearm, Param::Rotation, 1, "AngleArm2", 0.0);
    follow(scene, rig.forearm, Param::Position, 2, "ZPosArm2", layout.upperLength);
    follow(scene, rig.hand, Param::Position, 2, "ZPosArm3", layout.lowerLength);
    return rig;
}

standin::InstanceId applySolver(standin::Host& host, ItemId shoulder, std::string& error) {
    host.scene().clearSelection();
    return host.applyHandler(shoulder, kServer, error, /*selectItemFirst=*/false);
}

qm::SolverInstance* solverRecord(standin::Host& host, standin::InstanceId instance) {
    standin::InstanceInfo info;
    if (!host.instanceInfo(instance, info) || !info.live) return nullptr;
    return static_cast<qm::SolverInstance*>(info.instance);
}

standin::EnvelopeId solverEnvelope(const Scene& scene, ItemId root, const std::string& name) {
    const standin::GroupId group = scene.findGroup(scene.itemGroup(root), kSolverGroup);
    return group == standin::kNone ? standin::kNone : scene.findEnvelope(group, name);
}

std::vector<double> frameTimes(const Scene& scene) {
    std::vector<double> times;
    for (std::int32_t f = scene.firstFrame(); f <= scene.lastFrame(); ++f) {
        times.push_back(f / scene.fps());
    }
    return times;
}

}  // namespace geometry_test
