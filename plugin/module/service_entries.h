// The entries of the two servers that reach the host's services: each hands the services kept
// at the handler's activation to its layer. The other entries are installed as the layers
// declare them.
#pragma once

#include "host/host_types.h"
#include "host/motion_handler.h"
#include "host/save_load.h"

namespace qm {

// createSolverInstance; hostData and error are not used.
HostInstance HOST_CALL createInstance(void* hostData, HostItem item, HostError* error) noexcept;
// saveInstanceBlock and loadInstanceBlock.
HostError HOST_CALL saveInstance(HostInstance instance, const HostSaveState* state) noexcept;
HostError HOST_CALL loadInstance(HostInstance instance, const HostLoadState* state) noexcept;
// evaluateInstance.
void HOST_CALL evaluateMotion(HostInstance instance, const HostMotionAccess* access) noexcept;
// openOptionsPanel.
HostError HOST_CALL openOptions(HostInstance instance) noexcept;

}  // namespace qm
