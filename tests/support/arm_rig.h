// The arm rig the tests, benchmarks and fuzz targets apply the handler to, built in code. With
// the layout's defaults:
//
//   Arm (object) > Shoulder (object, the root) > UpperArm > Forearm > Hand (bones of Shoulder,
//   rest lengths 3.0, 2.5 and 1.0, each the first child of the one before)
//   Arm > HandCtrl (object, the controller the default search finds)
//
// The layout sets the root's ancestors (none, one, or a chain of any depth, each keyed with a
// pose or not), the names, the bone lengths and where the controller goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/scene.h"

namespace qm_test {

// The keyed parameters of an item at time 0.
struct FramePose {
    standin::Vec3 position;
    standin::Vec3 rotation;
    standin::Vec3 pivot;
    standin::Vec3 pivotRotation;
    double scale = 1.0;  // uniform
};

enum class ControllerAt {
    Top,  // under the rig's top item (at the top level when there is none)
    TopLevel,  // at the top level of the scene
};

struct ArmLayout {
    // The root's ancestors, topmost first, created top-down; none: the root at the top level (or
    // under `under`).
    std::vector<std::string> ancestors = {"Arm"};
    // Keyed on the ancestors in order; ancestors past the end stay unkeyed.
    std::vector<FramePose> ancestorPoses;
    // Keyed on the root when given; then UpperArm is placed at the root's pivot as well.
    std::optional<FramePose> rootPose;
    // An item already in the scene that the topmost new item goes under; none: the top level.
    standin::ItemId under = standin::kNone;

    std::string root = "Shoulder";
    std::string upper = "UpperArm";
    std::string middle = "Forearm";
    std::string end = "Hand";
    double upperLength = 3.0;
    double middleLength = 2.5;
    double endLength = 1.0;
    bool withBones = true;

    std::string controller = "HandCtrl";
    ControllerAt controllerAt = ControllerAt::Top;

    // The bones follow the solver's channels (followSolverChannels).
    bool bonesFollowSolver = false;
};

struct ArmRig {
    standin::ItemId top = standin::kNone;  // the first ancestor, or `under` without ancestors
    std::vector<standin::ItemId> links;  // the other ancestors, down to the root's parent
    standin::ItemId root = standin::kNone;
    standin::ItemId upper = standin::kNone;
    standin::ItemId middle = standin::kNone;
    standin::ItemId end = standin::kNone;
    standin::ItemId controller = standin::kNone;
};

// Builds the rig, creating its items in the order: ancestors, root, bones, controller.
ArmRig buildArm(standin::Scene& scene, const ArmLayout& layout = {});

// A rig for proving the solve by geometry, built the way the demonstration arm is built: the root
// keyed with a pose under parents keyed with poses (Frame0 > Frame1 > ..., topmost first), the
// controller at the top level, bones of 1.0, 1.0 and 0.5 that follow the solver's channels.
// UpperArm sits on the root's pivot, which is where the host puts the root's world position.
ArmLayout posedLayout(const std::vector<FramePose>& parents, const FramePose& root);

// A rig for measuring, whose root has `depth` >= 1 ancestors, every name starting with the tag:
//   <tag>Top > <tag>Link1 > ... > <tag>Link<depth-1> > <tag>Shoulder > <tag>UpperArm ...
//   <tag>Top > <tag>HandCtrl
ArmLayout chainLayout(int depth, const std::string& tag = {});

// Keys the controller at the first and the last frame (a path that passes in and out of reach,
// never along the root's up axis), the root's own rotation, and turns and moves the links.
void animateArm(standin::Scene& scene, const ArmRig& rig, int lastFrame);

// Drives the bones by the solver's envelopes, as the demonstration arm does: UpperArm's pitch is
// "AngleArm1", Forearm's pitch "AngleArm2", Forearm's and Hand's Z positions are their rest
// offsets (the lengths of the bones above them) plus "ZPosArm2" and "ZPosArm3".
void followSolverChannels(standin::Scene& scene, const ArmRig& rig);

}  // namespace qm_test
