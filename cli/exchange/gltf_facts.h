// What assimp does not keep of a glTF 2.0 file, read from the file's own JSON: which nodes its
// skins name as joints, how each animation channel's sampler interpolates, its morph targets.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace qm_cli {

struct GltfFacts {
    std::set<std::string> joints;  // node names as assimp gives them
    std::size_t skins = 0;
    std::size_t morphTargets = 0;
    // (animation, node name, "translation"/"rotation"/"scale") of the samplers that step.
    std::set<std::tuple<std::size_t, std::string, std::string>> stepped;
    // The frame rate of the scene an animation was exported from, where quellomark wrote it.
    std::map<std::size_t, double> fps;
};

// Throws CommandError for a file that is no glTF (a truncated .glb among them) and for motion
// the import cannot keep (cubic spline samplers on transforms).
GltfFacts readGltfFacts(const std::string& path);

}  // namespace qm_cli
