// The interface server's empty XPanel and its command entry.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "host/interface_record.h"

namespace qm {

// An empty form XPanel from the "LWXPanel" service, with interfacePanelGet and interfacePanelSet
// as its data functions; none without the service or when the host makes no panel.
HostXPanel makeInterfacePanel(HostGlobalFunc lookup) noexcept;
// The empty panel's data functions: no value for any id, and every value taken.
void* HOST_CALL interfacePanelGet(void* instance, std::uint32_t id) noexcept;
std::int32_t HOST_CALL interfacePanelSet(void* instance, std::uint32_t id, void* value) noexcept;
// Knows no command: always "Unknown Command".
HostError HOST_CALL interfaceCommand(HostInstance instance, const char* command) noexcept;

}  // namespace qm
