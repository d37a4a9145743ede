#include "arm_rigs.h"

#include "host_marks.h"
#include "plugin_handler.h"
#include "standin/handles.h"

namespace qm_perf {

using standin::ItemKind;
using standin::Param;
using standin::Vec3;

ArmRig buildArmRig(standin::Scene& scene, int depth, const std::string& tag) {
    ArmRig rig;
    rig.top = scene.createItem(ItemKind::Object, tag + "Top");
    // Top counts as one ancestor, so depth 4 makes Link1 to Link3, and depth 1 makes none.
    for (int level = 1; level < depth; ++level) {
        rig.links.push_back(scene.createItem(ItemKind::Object, tag + "Link" + std::to_string(level)));
    }
    rig.root = scene.createItem(ItemKind::Object, tag + "Shoulder");
    rig.upper = scene.createBone(rig.root, tag + "UpperArm", standin::kNone, kUpperLength);
    rig.middle = scene.createBone(rig.root, tag + "Forearm", rig.upper, kMiddleLength);
    rig.end = scene.createBone(rig.root, tag + "Hand", rig.middle, 1.0);
    rig.controller = scene.createItem(ItemKind::Object, tag + "HandCtrl", rig.top);
    // Linked from the bottom up: each new parent is still at the top level, so the host's check
    // against cycles, which walks up from the new parent, stays short for any depth.
    standin::ItemId child = rig.root;
    // With depth 3, Shoulder goes under Link2, then Link2 under Link1; the call after the loop
    // puts Link1 under Top.
    for (auto link = rig.links.rbegin(); link != rig.links.rend(); ++link) {
        scene.setParent(child, *link);
        child = *link;
    }
    scene.setParent(child, rig.top);
    return rig;
}

void animateArmRig(standin::Scene& scene, const ArmRig& rig, int lastFrame) {
    // At 30 frames per second, a last frame of 30 puts the end keys at 1.0.
    const double end = lastFrame / scene.fps();
    scene.setParam(rig.controller, Param::Position, Vec3{3.0, 1.5, 2.0}, 0.0);
    scene.setParam(rig.controller, Param::Position, Vec3{-2.0, 2.5, 7.5}, end);
    scene.setParam(rig.root, Param::Position, Vec3{0.25, 0.0, 0.0}, 0.0);
    scene.setParam(rig.root, Param::Rotation, Vec3{0.1, -0.05, 0.2}, 0.0);
    scene.setParam(rig.root, Param::Rotation, Vec3{0.3, 0.05, -0.1}, end);
    for (const standin::ItemId link : rig.links) {
        scene.setParam(link, Param::Position, Vec3{0.0, 0.05, 0.02}, 0.0);
        scene.setParam(link, Param::Rotation, Vec3{0.01, 0.0, 0.005}, 0.0);
        scene.setParam(link, Param::Rotation, Vec3{-0.01, 0.005, 0.0}, end);
    }
}

HostInstance applyHandler(standin::Host& host, const ArmRig& rig, std::string& error) {
    const standin::InstanceId id = host.applyHandler(rig.root, kServerName, error);
    standin::InstanceInfo info;
    if (id == 0 || !host.instanceInfo(id, info)) return nullptr;
    return info.instance;
}

const HostMotionAccess& SceneAccess::at(double time) {
    // The one record is overwritten on each call, so a reference kept from an earlier call shows
    // the new time too.
    record_ = HostMotionAccess{this, standin::toHostItem(item_), 0, time, read, write};
    return record_;
}

void HOST_CALL SceneAccess::read(void* data, std::int32_t param, double time, double out[3]) {
    const HostScope scope;
    auto* self = static_cast<SceneAccess*>(data);
    if (param != HOST_PARAM_ROTATION) return;
    // Reads come from the scene's keys, not from written_, so a written rotation never feeds into
    // a later read.
    const Vec3 v = self->scene_->keyedParam(self->item_, Param::Rotation, time);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void HOST_CALL SceneAccess::write(void* data, std::int32_t param, const double value[3]) {
    auto* self = static_cast<SceneAccess*>(data);
    if (param != HOST_PARAM_ROTATION) return;
    self->written_[0] = value[0];
    self->written_[1] = value[1];
    self->written_[2] = value[2];
    // Only rotation writes count; written_ keeps just the latest value.
    ++self->writes_;
}

}  // namespace qm_perf
