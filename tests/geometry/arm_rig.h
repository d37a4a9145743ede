// The arm rig the geometric tests drive, built in code the way the demonstration arm is built:
//
//   [Frame0 > Frame1 > ...] > Shoulder (object, carries the handler)
//       Shoulder > UpperArm > Forearm > Hand (bones of Shoulder, each the first child)
//   HandCtrl (a top-level object)
//
// The bones follow the solver's envelopes through channel drivers (qm_test::followSolverChannels):
// UpperArm's pitch is "AngleArm1", Forearm's pitch "AngleArm2", Forearm's and Hand's Z positions
// are their rest offsets plus "ZPosArm2" and "ZPosArm3".
#pragma once

#include <string>
#include <vector>

#include "standin/host.h"
#include "standin/scene.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

namespace geometry_test {

using qm_test::ArmRig;
using qm_test::FramePose;

struct ArmLayout {
    std::vector<FramePose> frames;  // the parents above Shoulder, topmost first
    FramePose shoulder;  // its scale must stay 1
    double upperLength = 1.0;
    double lowerLength = 1.0;
    double handLength = 0.5;
};

// Builds the rig into an empty scene. UpperArm sits on Shoulder's pivot, which is where the
// host puts Shoulder's world position.
ArmRig buildArm(standin::Scene& scene, const ArmLayout& layout);

// Times of the frames first..last at the scene's rate.
std::vector<double> frameTimes(const standin::Scene& scene);

}  // namespace geometry_test
