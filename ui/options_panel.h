// The interface server's entries: the empty interface panel, the modal options panel and the
// command entry.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "host/interface_record.h"

namespace qm {

HostError HOST_CALL openOptions(HostInstance instance);
HostXPanel makeInterfacePanel(HostGlobalFunc lookup);
void* HOST_CALL interfacePanelGet(void* instance, std::uint32_t id);
std::int32_t HOST_CALL interfacePanelSet(void* instance, std::uint32_t id, void* value);
HostError HOST_CALL interfaceCommand(HostInstance instance, const char* command);

}  // namespace qm
