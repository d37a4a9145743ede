/*
 * Builds all the rigs and their animation first, then applies the handler to each root and
 * collects the instances, and last opens the plug-in file for direct calls. A failing step returns
 * the scene as far as it got, so callers must check its error before using the rigs or instances.
 */
#include "bench_rigs.h"

#include "support/host_marks.h"
#include "support/plugin_host.h"

namespace qm_bench {

std::unique_ptr<RigScene> buildRigScene(int rigs, int depth, bool markHost) {
    auto scene = std::make_unique<RigScene>();
    standin::Host& host = *scene->host;
    if (markHost) qm_test::markHostServices(host);
    if (!qm_test::loadBuiltPlugin(host, scene->error)) return scene;
    for (int r = 0; r < rigs; ++r) {
        std::string tag = std::to_string(r);
        tag.insert(0, 1, 'R');
        scene->rigs.push_back(qm_test::buildArm(host.scene(), qm_test::chainLayout(depth, tag)));
        qm_test::animateArm(host.scene(), scene->rigs.back(), kFrames);
    }
    for (const qm_test::ArmRig& rig : scene->rigs) {
        HostInstance instance = qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, scene->error));
        if (instance == nullptr) return scene;
        scene->instances.push_back(instance);
    }
    // Activated last, the plug-in keeps the services of this host.
    if (!scene->handler.openBuilt(scene->error)) return scene;
    host.makeCurrent();
    return scene;
}

// Wraps i into the cycle: with 1000 frames, i = 1003 gives the time of frame 3.
double frameTime(const RigScene& scene, std::int64_t i, int frames) {
    return static_cast<double>(i % frames) / scene.host->scene().fps();
}

}  // namespace qm_bench
