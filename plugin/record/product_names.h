// The names and numbers the product puts into scenes and scene files, and the rules of the rig and
// of the options panel that the command explains: one place for the plug-in, the command, the
// fuzz targets and the tests. Constants only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qm {

// The name of both servers.
inline constexpr const char* kServerName = "Quellomark";
// The solver's channel group inside the root item's channels.
inline constexpr const char* kSolverGroupName = "Quellomark";

// The solver's envelopes in the order they are looked up and created: the four outputs of the
// limb solve, then the animator's three inputs.
inline constexpr std::size_t kSolverChannelCount = 7;
inline constexpr std::size_t kOutputChannelCount = 4;
inline constexpr std::array<const char*, kSolverChannelCount> kSolverChannelNames = {
    "AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3", "IKFKBlend", "CtrlRotConst", "Stretch"};

// Without a stored end item, the end bone is the bone this many generations below the root
// along first children.
inline constexpr int kEndBoneGeneration = 3;
// An end item named N takes the item named N followed by this as its controller.
inline constexpr const char* kControllerSuffix = "Ctrl";

// The shortest rest length of a bone the rig binds; a bone of exactly this length binds.
inline constexpr double kShortestBone = 1e-15;

// The instance's block in a scene file: these values in this order, without identifiers or
// version: the controller's and the end item's names, autoStretch and maxStretch in single
// precision, then the IKFKBlend, CtrlRotConst and Stretch envelopes.
enum class BlockValueKind { text, singleFloat, envelope };
inline constexpr std::array<BlockValueKind, 7> kInstanceBlockLayout = {
    BlockValueKind::text,     BlockValueKind::text,     BlockValueKind::singleFloat, BlockValueKind::singleFloat,
    BlockValueKind::envelope, BlockValueKind::envelope, BlockValueKind::envelope};
// Where each value of the block stands, from 0.
namespace blockPosition {
inline constexpr std::size_t kControllerName = 0;
inline constexpr std::size_t kEndName = 1;
inline constexpr std::size_t kAutoStretch = 2;
inline constexpr std::size_t kMaxStretch = 3;
inline constexpr std::size_t kBlendEnvelope = 4;
inline constexpr std::size_t kCtrlRotEnvelope = 5;
inline constexpr std::size_t kStretchEnvelope = 6;
}  // namespace blockPosition
static_assert(kInstanceBlockLayout[blockPosition::kControllerName] == BlockValueKind::text &&
              kInstanceBlockLayout[blockPosition::kEndName] == BlockValueKind::text &&
              kInstanceBlockLayout[blockPosition::kAutoStretch] == BlockValueKind::singleFloat &&
              kInstanceBlockLayout[blockPosition::kMaxStretch] == BlockValueKind::singleFloat &&
              kInstanceBlockLayout[blockPosition::kBlendEnvelope] == BlockValueKind::envelope &&
              kInstanceBlockLayout[blockPosition::kCtrlRotEnvelope] == BlockValueKind::envelope &&
              kInstanceBlockLayout[blockPosition::kStretchEnvelope] == BlockValueKind::envelope &&
              blockPosition::kStretchEnvelope + 1 == kInstanceBlockLayout.size());
// After the seven, a block may hold one more float, written only while "Smooth Hand-over" is on:
// smoothHandoverOn. A block without it (and a reader of the seven) knows the setting as off.
inline constexpr std::size_t kSmoothHandoverPosition = kInstanceBlockLayout.size();  // from 0
inline constexpr float kSmoothHandoverOn = 1.0f;
// The most characters of a stored name that a load reads back.
inline constexpr std::int32_t kStoredNameLimit = 511;

// A new instance's stretch settings.
inline constexpr double kDefaultAutoStretch = 0.001;
inline constexpr double kDefaultMaxStretch = 0.4;

// The options panel's two stretch fields; each label states the range its value is meant for.
inline constexpr const char* kAutoStretchLabel = "Auto Stretch(0-1.0)";
inline constexpr const char* kMaxStretchLabel = "Max Stretch(0-1.0)";
// The choice row after them, "Off" and "On".
inline constexpr const char* kSmoothHandoverLabel = "Smooth Hand-over";

}  // namespace qm
