// Placeholder entries until the options panel is built.
#include "ui/options_panel.h"

namespace qm {

HostError HOST_CALL openOptions(HostInstance) { return nullptr; }
HostXPanel makeInterfacePanel(HostGlobalFunc) { return nullptr; }
void* HOST_CALL interfacePanelGet(void*, std::uint32_t) { return nullptr; }
std::int32_t HOST_CALL interfacePanelSet(void*, std::uint32_t, void*) { return 1; }
HostError HOST_CALL interfaceCommand(HostInstance, const char*) { return "Unknown Command"; }

}  // namespace qm
