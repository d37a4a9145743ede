// The instance's block in a scene file: controller name, end item name, autoStretch and
// maxStretch in single precision, then the IKFKBlend, CtrlRotConst and Stretch envelopes, and
// while "Smooth Hand-over" is on one float more.
#pragma once

#include "host/host_types.h"
#include "host/save_load.h"
#include "services/host_services.h"

namespace qm {

// The module's entries saveInstance and loadInstance hand these the kept services.

// Writes the block. Always returns none.
HostError saveInstanceBlock(const HostServices& services, HostInstance instance, const HostSaveState* state) noexcept;
// Reads the block: non-empty names become the stored names for bindRig, the floats replace the
// stretch settings, and the three input envelopes (bound first) take the stored keys.
// Always returns none.
HostError loadInstanceBlock(const HostServices& services, HostInstance instance, const HostLoadState* state) noexcept;

}  // namespace qm
