// Arm rigs for measuring: a chain of links above the root, so that the root stands at a chosen
// depth below the top of its hierarchy, and a controller that moves over the frames.
//
//   <tag>Top > <tag>Link1 > ... > <tag>Link<depth-1> > <tag>Shoulder (the root, `depth` ancestors)
//   <tag>Shoulder > <tag>UpperArm > <tag>Forearm > <tag>Hand (bones of the shoulder)
//   <tag>Top > <tag>HandCtrl (the controller, named by the default rule)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/motion_handler.h"
#include "standin/host.h"
#include "standin/scene.h"

namespace qm_perf {

struct ArmRig {
    standin::ItemId top = standin::kNone;
    std::vector<standin::ItemId> links;  // below top, down to the root's parent
    standin::ItemId root = standin::kNone;
    standin::ItemId upper = standin::kNone;
    standin::ItemId middle = standin::kNone;
    standin::ItemId end = standin::kNone;
    standin::ItemId controller = standin::kNone;
};

inline constexpr double kUpperLength = 3.0;
inline constexpr double kMiddleLength = 2.5;

// depth >= 1: the number of the root's ancestors.
ArmRig buildArmRig(standin::Scene& scene, int depth, const std::string& tag = {});
// Keys the controller at the first and the last frame (a path that passes in and out of reach,
// never along the root's up axis), the root's own rotation, and turns and moves the links.
void animateArmRig(standin::Scene& scene, const ArmRig& rig, int lastFrame);

// Applies the handler to the rig's root; the plug-in's instance, or none with an error.
HostInstance applyHandler(standin::Host& host, const ArmRig& rig, std::string& error);

// A motion access record over the scene's keyed rotation of an item, as the host's own is; what
// the plug-in writes is kept here. Its reads are marked as host code (host_marks.h).
class SceneAccess {
public:
    SceneAccess(const standin::Scene& scene, standin::ItemId item) : scene_(&scene), item_(item) {}
    SceneAccess(const SceneAccess&) = delete;
    SceneAccess& operator=(const SceneAccess&) = delete;

    const HostMotionAccess& at(double time);
    int writes() const { return writes_; }
    const double* written() const { return written_; }
    void clearWrites() { writes_ = 0; }

private:
    static void HOST_CALL read(void* data, std::int32_t param, double time, double out[3]);
    static void HOST_CALL write(void* data, std::int32_t param, const double value[3]);

    const standin::Scene* scene_;
    standin::ItemId item_;
    HostMotionAccess record_{};
    double written_[3] = {0.0, 0.0, 0.0};
    int writes_ = 0;
};

}  // namespace qm_perf
