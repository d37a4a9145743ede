// The arm rig the geometric tests drive, built in code the way the demonstration arm is built:
//
//   [Frame0 > Frame1 > ...] > Shoulder (object, carries the handler)
//       Shoulder > UpperArm > Forearm > Hand (bones of Shoulder, each the first child)
//   HandCtrl (a top-level object)
//
// The bones follow the solver's envelopes through channel drivers: UpperArm's pitch is
// "AngleArm1", Forearm's pitch "AngleArm2", Forearm's and Hand's Z positions are their rest
// offsets plus "ZPosArm2" and "ZPosArm3".
#pragma once

#include <string>
#include <vector>

#include "instance/solver_instance.h"
#include "standin/host.h"
#include "standin/scene.h"

namespace geometry_test {

inline constexpr const char* kServer = "Quellomark";
inline constexpr const char* kSolverGroup = "Quellomark";
inline const std::vector<std::string> kOutputChannels = {"AngleArm1", "AngleArm2", "ZPosArm2",
                                                         "ZPosArm3"};

struct FramePose {
    standin::Vec3 position;
    standin::Vec3 rotation;
    standin::Vec3 pivot;
    standin::Vec3 pivotRotation;
    double scale = 1.0;  // uniform
};

struct ArmLayout {
    std::vector<FramePose> frames;  // the parents above Shoulder, topmost first
    FramePose shoulder;             // its scale must stay 1
    double upperLength = 1.0;
    double lowerLength = 1.0;
    double handLength = 0.5;
};

struct ArmRig {
    standin::ItemId shoulder = standin::kNone;
    standin::ItemId upperArm = standin::kNone;
    standin::ItemId forearm = standin::kNone;
    standin::ItemId hand = standin::kNone;
    standin::ItemId controller = standin::kNone;
};

// Loads the built plug-in file into the host.
bool loadSolverPlugin(standin::Host& host, std::string& error);

// Builds the rig into an empty scene. UpperArm sits on Shoulder's pivot, which is where the
// host puts Shoulder's world position.
ArmRig buildArm(standin::Scene& scene, const ArmLayout& layout);

// Applies the handler to Shoulder with nothing selected, so that the default controller search
// covers the whole scene and finds the top-level HandCtrl. Returns 0 on failure, with a reason.
standin::InstanceId applySolver(standin::Host& host, standin::ItemId shoulder, std::string& error);

// The plug-in's own record of a live instance, or none.
qm::SolverInstance* solverRecord(standin::Host& host, standin::InstanceId instance);

// The envelope of that name in the solver's group under the item's own channel group, or none.
standin::EnvelopeId solverEnvelope(const standin::Scene& scene, standin::ItemId root,
                                   const std::string& name);

// Times of the frames first..last at the scene's rate.
std::vector<double> frameTimes(const standin::Scene& scene);

}  // namespace geometry_test
