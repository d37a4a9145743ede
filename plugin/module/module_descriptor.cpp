/*
 * Constant tables that lead the host from the exported descriptor to the server list, and from
 * each record there to its activation function.
 */
#include "module/module_descriptor.h"

#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "module/module_entries.h"
#include "record/product_names.h"

namespace {

// One tag list serves both servers.
const HostTagInfo serverTags[] = {
    {qm::kServerName, 0x409},
    {qm::kServerName, 0x411},
    {qm::kServerName, 0x10000},
    {qm::kServerName, 0x40000},
    {nullptr, 0},
};

// The host gets no count, so the record of null pointers marks the end.
const HostServerRecord serverList[] = {
    {HOST_MOTION_HANDLER_CLASS, qm::kServerName, qm::activateHandler, serverTags},
    {HOST_MOTION_INTERFACE_CLASS, qm::kServerName, qm::activateInterface, serverTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Initialized by position: the order must match HostModuleDescriptor's fields.
extern "C" QM_EXPORTED const HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC, HOST_MODULE_VERSION, HOST_MODULE_MACHINE, qm::moduleStartup, qm::moduleShutdown, serverList,
};
