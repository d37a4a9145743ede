// The interface server's empty XPanel and its command entry.
#include "ui/interface_panel.h"

#include "host/xpanel.h"
#include "services/service_lookup.h"

namespace qm {

namespace {

// Only the terminating all-zero entry: the panel's control list and its data description.
constexpr HostXPanelEntry kEmptyEntryList[] = {{0, nullptr, nullptr}};

}  // namespace

HostXPanel makeInterfacePanel(HostGlobalFunc lookup) noexcept {
    const auto* xpanels = lookUpService<HostXPanelFuncs>(lookup, HOST_XPANEL_NAME);
    if (xpanels == nullptr || xpanels->create == nullptr) return nullptr;
    HostXPanel panel = xpanels->create(HOST_XPANEL_FORM, kEmptyEntryList);
    if (panel != nullptr && xpanels->describe != nullptr) {
        xpanels->describe(panel, kEmptyEntryList, interfacePanelGet, interfacePanelSet);
    }
    return panel;
}

void* HOST_CALL interfacePanelGet(void* /*instance*/, std::uint32_t /*id*/) noexcept { return nullptr; }

std::int32_t HOST_CALL interfacePanelSet(void* /*instance*/, std::uint32_t /*id*/, void* /*value*/) noexcept {
    return 1;
}

HostError HOST_CALL interfaceCommand(HostInstance /*instance*/, const char* /*command*/) noexcept {
    return "Unknown Command";
}

}  // namespace qm
