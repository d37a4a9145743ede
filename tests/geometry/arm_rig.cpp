/*
 * Turns the geometric tests' layout into the shared rig builder's, ties the bones to the solver's
 * channels and lists frame times.
 */
#include "arm_rig.h"

namespace geometry_test {

ArmRig buildArm(standin::Scene& scene, const ArmLayout& layout) {
    qm_test::ArmLayout arm;
    arm.ancestors.clear();
    // Names and poses pair up by index: two frames give Frame0 and Frame1.
    for (std::size_t i = 0; i < layout.frames.size(); ++i)
        arm.ancestors.push_back("Frame" + std::to_string(i));
    arm.ancestorPoses = layout.frames;
    arm.rootPose = layout.shoulder;
    arm.upperLength = layout.upperLength;
    arm.middleLength = layout.lowerLength;
    arm.endLength = layout.handLength;
    arm.controllerAt = qm_test::ControllerAt::TopLevel;
    const ArmRig rig = qm_test::buildArm(scene, arm);
    qm_test::followSolverChannels(scene, rig);
    return rig;
}

std::vector<double> frameTimes(const standin::Scene& scene) {
    std::vector<double> times;
    // Both ends count, so frames 0 to 15 give 16 times.
    for (std::int32_t f = scene.firstFrame(); f <= scene.lastFrame(); ++f) {
        times.push_back(f / scene.fps());
    }
    return times;
}

}  // namespace geometry_test
