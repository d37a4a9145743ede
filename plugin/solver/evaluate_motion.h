// One evaluation of the motion handler; the module's entry evaluateMotion hands it the kept
// services.
#pragma once

#include "host/motion_handler.h"
#include "services/host_services.h"

namespace qm {

// Aims the root at the controller, blends with the keyed rotation, solves the limb and hands the
// rotation back through the access record.
void evaluateInstance(const HostServices& services, HostInstance instance, const HostMotionAccess* access) noexcept;

}  // namespace qm
