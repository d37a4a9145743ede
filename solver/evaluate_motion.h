// The motion handler's evaluation entry.
#pragma once

#include "host/motion_handler.h"

namespace qm {

// Aims the root at the controller, blends with the keyed rotation, solves the limb and hands the
// rotation back through the access record.
void HOST_CALL evaluateMotion(HostInstance instance, const HostMotionAccess* access) noexcept;

}  // namespace qm
