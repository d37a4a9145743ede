// The motion of every item of an evaluated scene, baked at given times in the files' axes, and
// written as glTF 2.0 (native builds) or BVH.
#pragma once

#include <string>
#include <vector>

#include "cli/exchange/host_axes.h"
#include "cli/session/time_range.h"
#include "cli/session/wire_marks.h"
#include "standin/host.h"

namespace qm_cli {

struct BakedItem {
    std::string name;
    int parent = -1;  // index into the items, parents first
    bool bone = false;
    double restLength = 0.0;
    std::vector<FileTransform> local;  // per time, in the file's axes
    std::vector<FileTransform> world;
};

struct BakedScene {
    std::vector<double> times;
    double fps = 30.0;  // the scene's
    std::vector<BakedItem> items;
    std::size_t foldedItems = 0;  // items wire inserted, left out
};

// Evaluates the host's scene (its handlers run) at each time of the pre-roll and then of the times,
// on up to `jobs` threads (streamRun), and keeps every item's transforms at the times:
// each item's local transform in the file's axes (relative to its nearest kept ancestor) and its
// world transform. What `wire` changed is given back (wire_marks.h): the roots it inserted are left
// out, their children hanging from their parent with the roots' motion carried into theirs, and
// each item whose frame wire turned is written in its frame of the source, so that the file's
// joints have the rest poses of the rig wire read.
BakedScene bakeScene(standin::Host& host, const EvaluationTimes& times, unsigned jobs = 1);

// The glTF 2.0 file (binary .glb or text .gltf with its buffer inside): a node for each item, a
// skin for the bones of each owner, one clip with linear translation, rotation and scale samplers.
// Throws CommandError in a build without tinygltf.
std::string gltfBytes(const BakedScene& baked, bool binary);

// The BVH text of the bones (one skeleton): the root's world motion, each joint's rotation and,
// where it moves, its translation; end sites along the leaf's own offset, its rest length long.
// Warnings (what BVH cannot hold) go to warnings. Throws CommandError for a scene without bones or
// with more than one skeleton.
std::string bvhText(const BakedScene& baked, std::vector<std::string>& warnings);

}  // namespace qm_cli
