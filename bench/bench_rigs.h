// Scenes of arm rigs in a stand-in host with the plug-in file loaded, for the benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_handler.h"

namespace qm_bench {

inline constexpr int kFrames = 1000;  // the frames the controllers move over

struct RigScene {
    std::unique_ptr<standin::Host> host = std::make_unique<standin::Host>();
    qm_test::PluginHandler handler;  // the plug-in file's entries, for calling evaluate directly
    std::vector<qm_test::ArmRig> rigs;
    std::vector<HostInstance> instances;  // one per rig, bound
    std::string error;  // empty unless building failed
};

// A host with `rigs` animated rigs whose roots have `depth` ancestors, each with the handler
// applied and bound. With `markHost` the scene services mark the host's own code, so that
// allocations can be split into the host's and the plug-in's (the marks cost a call each).
std::unique_ptr<RigScene> buildRigScene(int rigs, int depth, bool markHost);

// Frame i of the cycle of `frames` frames, as a time.
double frameTime(const RigScene& scene, std::int64_t i, int frames = kFrames);

}  // namespace qm_bench
