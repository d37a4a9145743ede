/*
 * Lists evaluation times by dividing each frame number, last one included, by the scene's rate.
 */
#include "posed_arm.h"

namespace geometry_test {

std::vector<double> frameTimes(const standin::Scene& scene) {
    std::vector<double> times;
    for (std::int32_t f = scene.firstFrame(); f <= scene.lastFrame(); ++f) {
        times.push_back(f / scene.fps());
    }
    return times;
}

}  // namespace geometry_test
