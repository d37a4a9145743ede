// The instance's block in a scene file: controller name, end item name, autoStretch and
// maxStretch in single precision, then the IKFKBlend, CtrlRotConst and Stretch envelopes.
#pragma once

#include "host/host_types.h"
#include "host/save_load.h"

namespace qm {

// Writes the block. Always returns none.
HostError HOST_CALL saveInstance(HostInstance instance, const HostSaveState* state) noexcept;
// Reads the block: non-empty names become the stored names for bindRig, the floats replace the
// stretch settings, and the three input envelopes (bound first) take the stored keys.
// Always returns none.
HostError HOST_CALL loadInstance(HostInstance instance, const HostLoadState* state) noexcept;

}  // namespace qm
