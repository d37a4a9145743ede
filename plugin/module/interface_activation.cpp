#include "host/interface_record.h"
#include "host/module_descriptor.h"
#include "module/module_entries.h"
#include "module/service_entries.h"
#include "ui/interface_panel.h"

namespace qm {

int HOST_CALL activateInterface(std::int32_t version, HostGlobalFunc lookup, void* local,
                                void* /*serverData*/) noexcept {
    if (version != HOST_ACTIVATE_VERSION) return 1;
    if (auto* record = static_cast<HostInterface*>(local)) {
        // record->inst belongs to the host and is left as it is.
        record->panel = makeInterfacePanel(lookup);
        record->options = openOptions;
        record->command = interfaceCommand;
    }
    return 0;
}

}  // namespace qm
