#include "bench_rigs.h"

#include "host_marks.h"

namespace qm_bench {

std::unique_ptr<RigScene> buildRigScene(int rigs, int depth, bool markHost) {
    auto scene = std::make_unique<RigScene>();
    standin::Host& host = *scene->host;
    if (markHost) qm_perf::markHostServices(host);
    if (!host.loadPlugin(QM_PLUGIN_PATH, scene->error)) return scene;
    for (int r = 0; r < rigs; ++r) {
        std::string tag = std::to_string(r);
        tag.insert(0, 1, 'R');
        scene->rigs.push_back(qm_perf::buildArmRig(host.scene(), depth, tag));
        qm_perf::animateArmRig(host.scene(), scene->rigs.back(), kFrames);
    }
    for (const qm_perf::ArmRig& rig : scene->rigs) {
        HostInstance instance = qm_perf::applyHandler(host, rig, scene->error);
        if (instance == nullptr) return scene;
        scene->instances.push_back(instance);
    }
    // Activated last, the plug-in keeps the services of this host.
    if (!scene->handler.open(QM_PLUGIN_PATH, scene->error)) return scene;
    host.makeCurrent();
    return scene;
}

double frameTime(const RigScene& scene, std::int64_t i, int frames) {
    return static_cast<double>(i % frames) / scene.host->scene().fps();
}

}  // namespace qm_bench
