// The names and numbers the product puts into scenes and scene files, and the rules of the rig and
// of the options panel that the command explains: one place for the plug-in, the command, the
// fuzz targets and the tests. Constants only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

// The name of both servers.
inline constexpr const char* serverName = "Quellomark";
// The solver's channel group inside the root item's channels.
inline constexpr const char* solverGroupName = "Quellomark";

// The solver's envelopes in the order they are looked up and created: the four outputs of the
// limb solve, then the animator's three inputs.
inline constexpr std::size_t solverChannelCount = 7;
inline constexpr std::size_t outputChannelCount = 4;
inline constexpr std::array<const char*, solverChannelCount> solverChannelNames = {
    "AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3", "IKFKBlend", "CtrlRotConst", "Stretch"};

// Without a stored end item, the end bone is the bone this many generations below the root
// along first children.
inline constexpr int endBoneGeneration = 3;
// An end item named N takes the item named N followed by this as its controller.
inline constexpr const char* controllerSuffix = "Ctrl";

// The shortest rest length of a bone the rig binds; a bone of exactly this length binds.
inline constexpr double shortestBone = 1e-15;

// The instance's block in a scene file: these values in this order, without identifiers or
// version: the controller's and the end item's names, autoStretch and maxStretch in single
// precision, then the IKFKBlend, CtrlRotConst and Stretch envelopes.
enum class BlockValueKind { text, singleFloat, envelope };
inline constexpr std::array<BlockValueKind, 7> instanceBlockLayout = {
    BlockValueKind::text,     BlockValueKind::text,     BlockValueKind::singleFloat, BlockValueKind::singleFloat,
    BlockValueKind::envelope, BlockValueKind::envelope, BlockValueKind::envelope};
// Where each value of the block stands, from 0.
namespace blockPosition {
inline constexpr std::size_t controllerName = 0;
inline constexpr std::size_t endName = 1;
inline constexpr std::size_t autoStretch = 2;
inline constexpr std::size_t maxStretch = 3;
inline constexpr std::size_t blendEnvelope = 4;
inline constexpr std::size_t ctrlRotEnvelope = 5;
inline constexpr std::size_t stretchEnvelope = 6;
}  // namespace blockPosition
static_assert(instanceBlockLayout[blockPosition::controllerName] == BlockValueKind::text &&
              instanceBlockLayout[blockPosition::endName] == BlockValueKind::text &&
              instanceBlockLayout[blockPosition::autoStretch] == BlockValueKind::singleFloat &&
              instanceBlockLayout[blockPosition::maxStretch] == BlockValueKind::singleFloat &&
              instanceBlockLayout[blockPosition::blendEnvelope] == BlockValueKind::envelope &&
              instanceBlockLayout[blockPosition::ctrlRotEnvelope] == BlockValueKind::envelope &&
              instanceBlockLayout[blockPosition::stretchEnvelope] == BlockValueKind::envelope &&
              blockPosition::stretchEnvelope + 1 == instanceBlockLayout.size());
// After the seven, a block may hold one more float, written only while "Smooth Hand-over" is on:
// smoothHandoverOn. A block without it (and a reader of the seven) knows the setting as off.
inline constexpr std::size_t smoothHandoverPosition = instanceBlockLayout.size();  // from 0
inline constexpr float smoothHandoverOn = 1.0f;
// The most characters of a stored name that a load reads back.
inline constexpr std::int32_t storedNameLimit = 511;

// A new instance's stretch settings.
inline constexpr double defaultAutoStretch = 0.001;
inline constexpr double defaultMaxStretch = 0.4;

// The options panel's two stretch fields; each label states the range its value is meant for.
inline constexpr const char* autoStretchLabel = "Auto Stretch(0-1.0)";
inline constexpr const char* maxStretchLabel = "Max Stretch(0-1.0)";
// The choice row after them, "Off" and "On".
inline constexpr const char* smoothHandoverLabel = "Smooth Hand-over";

}  // namespace qm
