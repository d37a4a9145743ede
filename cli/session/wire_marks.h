// The marks `wire` leaves in a scene, so that an export gives back the skeleton wire read: the
// roots it inserts end their names with a suffix, and the items whose frame it turns (to point a
// limb bone along its +Z) keep that turn in a channel group of their own, which saved scenes keep.
#pragma once

#include <string>

#include "standin/scene.h"

namespace qm_cli {

// The ending of the name of a root that wire inserts at a limb's upper joint.
inline constexpr const char* kWireRootSuffix = "_qmRoot";
bool insertedByWire(const std::string& name);

// The item's channel group that holds the turn, one envelope for each of heading, pitch and bank
// (radians) and, where wire measured the limb in world units under a scaled parent, one for the
// scale; each with one key.
inline constexpr const char* kSourceFrameGroup = "SourceFrame";
inline constexpr const char* kSourceFrameChannels[3] = {"H", "P", "B"};
inline constexpr const char* kSourceFrameScale = "Scale";

// What takes the item's frame, as wire left it, to its frame before wire changed it: the item's
// frame in the source is the uniform scale and the rotation (heading, pitch, bank) followed by its
// own (row vectors). No turn and scale 1 where the item has no such group.
struct SourceFrame {
    standin::Vec3 turn;
    double scale = 1.0;
};
SourceFrame sourceFrameOf(const standin::Scene& scene, standin::ItemId item);

}  // namespace qm_cli
