#include "module/module_descriptor.h"

#include "host/interface_record.h"
#include "host/motion_handler.h"
#include "module/module_entries.h"
#include "record/product_names.h"

namespace {

// One tag list serves both servers.
const HostTagInfo serverTags[] = {
    {qm::serverName, 0x409},
    {qm::serverName, 0x411},
    {qm::serverName, 0x10000},
    {qm::serverName, 0x40000},
    {nullptr, 0},
};

const HostServerRecord serverList[] = {
    {HOST_MOTION_HANDLER_CLASS, qm::serverName, qm::activateHandler, serverTags},
    {HOST_MOTION_INTERFACE_CLASS, qm::serverName, qm::activateInterface, serverTags},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" QM_EXPORTED const HostModuleDescriptor _mod_descrip = {
    HOST_MODULE_SYNC, HOST_MODULE_VERSION, HOST_MODULE_MACHINE, qm::moduleStartup, qm::moduleShutdown, serverList,
};
