// Writes a scene file of many animated arm rigs, each with the handler applied, for timing the
// quellomark command on it:  qm_bench_scene FILE RIGS FRAMES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_host.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE RIGS FRAMES\n", argv[0]);
        return 2;
    }
    const int rigs = std::atoi(argv[2]);
    const int frames = std::atoi(argv[3]);
    standin::Host host;
    std::string error;
    if (!qm_test::loadBuiltPlugin(host, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    host.scene().setFrameRange(0, frames - 1);
    for (int r = 0; r < rigs; ++r) {
        std::string tag = std::to_string(r);
        tag.insert(0, 1, 'R');
        const qm_test::ArmRig rig = qm_test::buildArm(host.scene(), qm_test::chainLayout(4, tag));
        qm_test::animateArm(host.scene(), rig, frames - 1);
        if (qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, error)) == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    if (!host.saveSceneFile(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
