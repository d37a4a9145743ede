/*
 * Builds an arm in a scene for tests: a chain of ancestors, a root object with three bones, and a
 * controller. A layout describes the arm, buildArm turns it into items and returns their ids in a
 * rig, and the other functions take that rig to animate the arm or tie its bones to the solver's
 * channels. The layout makers only fill in descriptions and touch no scene.
 */
#include "support/arm_rig.h"

#include "support/plugin_host.h"

namespace qm_test {

using standin::ItemId;
using standin::ItemKind;
using standin::Param;
using standin::Scene;
using standin::Vec3;

namespace {

// The pose has a single scale number, which is used for all three axes.
void keyPose(Scene& scene, ItemId item, const FramePose& pose) {
    scene.setParam(item, Param::Position, pose.position);
    scene.setParam(item, Param::Rotation, pose.rotation);
    scene.setParam(item, Param::Pivot, pose.pivot);
    scene.setParam(item, Param::PivotRotation, pose.pivotRotation);
    scene.setParam(item, Param::Scale, {pose.scale, pose.scale, pose.scale});
}

// The source channel is addressed by the root's name and not its id, so the name has to lead to
// the right root.
void follow(Scene& scene, const std::string& root, ItemId item, Param param, int component, const char* channel,
            double offset) {
    standin::Driver driver;
    driver.source = standin::ChannelPath{root, {kSolverGroup}, channel};
    driver.offset = offset;
    scene.setDriver(item, param, component, driver);
}

}  // namespace

ArmRig buildArm(Scene& scene, const ArmLayout& layout) {
    ArmRig rig;
    // Stands when the layout has no ancestors; otherwise the first one created takes over.
    rig.top = layout.under;
    // Top-down: an item created under its parent has no children yet, so no walk up the
    // hierarchy checks it for cycles, and chains of any depth build in linear time.
    ItemId parent = layout.under;
    for (std::size_t i = 0; i < layout.ancestors.size(); ++i) {
        parent = scene.createItem(ItemKind::Object, layout.ancestors[i], parent);
        // There may be fewer poses than ancestors; those left over keep their default placement.
        if (i < layout.ancestorPoses.size()) keyPose(scene, parent, layout.ancestorPoses[i]);
        if (i == 0)
            rig.top = parent;
        else
            rig.links.push_back(parent);
    }
    rig.root = scene.createItem(ItemKind::Object, layout.root, parent);
    if (layout.rootPose) keyPose(scene, rig.root, *layout.rootPose);
    if (layout.withBones) {
        // All three bones belong to the root object, while the bone parents form the chain from
        // upper to middle to end.
        rig.upper = scene.createBone(rig.root, layout.upper, standin::kNone, layout.upperLength);
        rig.middle = scene.createBone(rig.root, layout.middle, rig.upper, layout.middleLength);
        rig.end = scene.createBone(rig.root, layout.end, rig.middle, layout.endLength);
    }
    const ItemId controllerParent = layout.controllerAt == ControllerAt::Top ? rig.top : standin::kNone;
    rig.controller = scene.createItem(ItemKind::Object, layout.controller, controllerParent);
    // Puts the upper bone at the root's pivot, the point the root turns about. Without bones there
    // is nothing to place.
    if (layout.rootPose && rig.upper != standin::kNone) {
        scene.setParam(rig.upper, Param::Position, layout.rootPose->pivot);
    }
    // Comes last because it reads the root's name and the rest lengths of finished bones, so it
    // also needs withBones.
    if (layout.bonesFollowSolver) followSolverChannels(scene, rig);
    return rig;
}

ArmLayout posedLayout(const std::vector<FramePose>& parents, const FramePose& root) {
    ArmLayout layout;
    // Drops the layout's default ancestors so that names and poses match by index: Frame0 takes
    // the first pose.
    layout.ancestors.clear();
    for (std::size_t i = 0; i < parents.size(); ++i)
        layout.ancestors.push_back("Frame" + std::to_string(i));
    layout.ancestorPoses = parents;
    layout.rootPose = root;
    layout.upperLength = 1.0;
    layout.middleLength = 1.0;
    layout.endLength = 0.5;
    layout.controllerAt = ControllerAt::TopLevel;
    layout.bonesFollowSolver = true;
    return layout;
}

// With depth 3 and tag "A" the ancestors are ATop, ALink1 and ALink2; depth 1 gives ATop alone.
// Different tags keep the names of several arms apart.
ArmLayout chainLayout(int depth, const std::string& tag) {
    ArmLayout layout;
    layout.ancestors = {tag + "Top"};
    for (int level = 1; level < depth; ++level)
        layout.ancestors.push_back(tag + "Link" + std::to_string(level));
    layout.root = tag + "Shoulder";
    layout.upper = tag + "UpperArm";
    layout.middle = tag + "Forearm";
    layout.end = tag + "Hand";
    layout.controller = tag + "HandCtrl";
    return layout;
}

void animateArm(Scene& scene, const ArmRig& rig, int lastFrame) {
    // Keys are set by time and not by frame: frame 60 at 30 frames per second is 2.0.
    const double end = lastFrame / scene.fps();
    scene.setParam(rig.controller, Param::Position, Vec3{3.0, 1.5, 2.0}, 0.0);
    scene.setParam(rig.controller, Param::Position, Vec3{-2.0, 2.5, 7.5}, end);
    scene.setParam(rig.root, Param::Position, Vec3{0.25, 0.0, 0.0}, 0.0);
    scene.setParam(rig.root, Param::Rotation, Vec3{0.1, -0.05, 0.2}, 0.0);
    scene.setParam(rig.root, Param::Rotation, Vec3{0.3, 0.05, -0.1}, end);
    // Covers the ancestors below the top one; the top itself gets no keys here.
    for (const ItemId link : rig.links) {
        scene.setParam(link, Param::Position, Vec3{0.0, 0.05, 0.02}, 0.0);
        scene.setParam(link, Param::Rotation, Vec3{0.01, 0.0, 0.005}, 0.0);
        scene.setParam(link, Param::Rotation, Vec3{-0.01, 0.005, 0.0}, end);
    }
}

// Component 1 of a rotation is pitch, and component 2 of a position is Z. The middle and end bones
// take the rest length of the bone before them as offset, for example 1.0 with posedLayout.
void followSolverChannels(Scene& scene, const ArmRig& rig) {
    const std::string root = scene.name(rig.root);
    follow(scene, root, rig.upper, Param::Rotation, 1, "AngleArm1", 0.0);
    follow(scene, root, rig.middle, Param::Rotation, 1, "AngleArm2", 0.0);
    follow(scene, root, rig.middle, Param::Position, 2, "ZPosArm2", scene.restLength(rig.upper));
    follow(scene, root, rig.end, Param::Position, 2, "ZPosArm3", scene.restLength(rig.middle));
}

}  // namespace qm_test
