// The interface server's entries: the empty interface panel, the modal options panel and the
// command entry.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "host/interface_record.h"
#include "services/host_services.h"

namespace qm {

// The modal options panel of the instance; the module's entry openOptions hands it the kept
// services. None, or "Could not access Panels global!" or "Could not create requester panel!".
HostError openOptionsPanel(const HostServices& services, HostInstance instance) noexcept;
HostXPanel makeInterfacePanel(HostGlobalFunc lookup);
void* HOST_CALL interfacePanelGet(void* instance, std::uint32_t id);
std::int32_t HOST_CALL interfacePanelSet(void* instance, std::uint32_t id, void* value);
HostError HOST_CALL interfaceCommand(HostInstance instance, const char* command);

}  // namespace qm
