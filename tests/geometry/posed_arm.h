// The geometric tests drive the arm rig of support/arm_rig.h laid out by qm_test::posedLayout: a
// root under posed parents, its bones following the solver's channels.
#pragma once

#include <vector>

#include "standin/host.h"
#include "standin/scene.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

namespace geometry_test {

using qm_test::ArmLayout;
using qm_test::ArmRig;
using qm_test::buildArm;
using qm_test::FramePose;
using qm_test::posedLayout;

// Times of the frames first..last at the scene's rate.
std::vector<double> frameTimes(const standin::Scene& scene);

}  // namespace geometry_test
