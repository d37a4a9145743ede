// A motion access record for calling the plug-in file's evaluation entry directly, as the host
// calls it.
#pragma once

#include <cstdint>

#include "host/motion_handler.h"
#include "standin/scene.h"

namespace qm_test {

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

}  // namespace qm_test
