// The interface server's modal options panel.
#pragma once

#include "host/host_types.h"
#include "host/interface_record.h"
#include "services/host_services.h"

namespace qm {

// The modal options panel of the instance; the module's entry openOptions hands it the kept
// services. None, or "Could not access Panels global!" or "Could not create requester panel!".
HostError openOptionsPanel(const HostServices& services, HostInstance instance) noexcept;

}  // namespace qm
