// The names and numbers the product puts into scenes and scene files: one place for the plug-in,
// the command, the fuzz targets and the tests. Constants only.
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
// After the seven, a block may hold one more float, written only while "Smooth Hand-over" is on:
// smoothHandoverOn. A block without it (and a reader of the seven) knows the setting as off.
inline constexpr std::size_t smoothHandoverPosition = instanceBlockLayout.size();  // from 0
inline constexpr float smoothHandoverOn = 1.0f;
// The most characters of a stored name that a load reads back.
inline constexpr std::int32_t storedNameLimit = 511;

}  // namespace qm
