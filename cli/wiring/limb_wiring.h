// Turning limbs of any skeleton into Quellomark limbs: the root, the bones along their own +Z, the
// four drivers, the handler with its data block and the controller, the rest of the scene kept.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "standin/host.h"

namespace qm_cli {

// A limb named by its upper bone; the middle bone and the end item are the first children below
// it unless named.
struct LimbRequest {
    std::string upper;
    std::string middle;  // empty: the upper bone's first child
    std::string end;  // empty: the middle bone's first child
};

// "UPPER" or "UPPER:MIDDLE:END". Throws UsageError for any other form.
LimbRequest parseLimbRequest(const std::string& text);

struct WireRequest {
    std::vector<LimbRequest> limbs;
    std::string controller;  // an existing item, when not pinned
    bool pin = false;  // a new controller null that follows a world path of the source motion
    std::string pinItem;  // whose path the pinned controller follows; empty: the end item's
};

struct WiredLimb {
    std::string root;
    bool rootInserted = false;
    std::string rootParent;  // empty at the top level
    std::string upper, middle, end;
    std::string controller;
    bool controllerMade = false;
    std::string pinnedTo;  // the item whose path the made controller follows
    std::size_t controllerKeys = 0;
    double restBendDegrees = 0.0;  // the angle at the middle joint in the rest pose
};

struct WiredScene {
    std::string text;  // the scene file's text
    std::vector<WiredLimb> limbs;
};

// Wires the limbs of the scene loaded in `source` (which it evaluates for the source motion) and
// applies the handler in `target`, a host with the plug-in loaded and no scene. `sceneName` stands
// for the scene file in messages. Throws CommandError naming what cannot be wired.
WiredScene wireScene(standin::Host& source, standin::Host& target, const std::string& sceneName,
                     const WireRequest& request);

}  // namespace qm_cli
