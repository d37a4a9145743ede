// A tiny motion handler and interface registered on a Host without a plug-in file. It logs the
// entries the host calls and, on evaluation, keys "Out" in its item's channel group at the
// evaluated time (value 2 * time) and writes a rotation.
#pragma once

#include <string>
#include <vector>

#include "host/host_types.h"
#include "host/module_descriptor.h"
#include "host/motion_handler.h"

namespace fake {

// The entries of a test's motion handler, for its activation to hand to the host; each is typed as
// its field of the host's records, so that a list of them in the wrong order does not compile.
struct HandlerEntries {
    decltype(HostInstanceFuncs::create) create = nullptr;
    decltype(HostInstanceFuncs::destroy) destroy = nullptr;
    decltype(HostInstanceFuncs::copy) copy = nullptr;
    decltype(HostInstanceFuncs::load) load = nullptr;
    decltype(HostInstanceFuncs::save) save = nullptr;
    decltype(HostInstanceFuncs::describe) describe = nullptr;
    decltype(HostItemFuncs::useItems) useItems = nullptr;
    decltype(HostItemFuncs::changeID) changeID = nullptr;
    decltype(HostMotionHandler::evaluate) evaluate = nullptr;
    decltype(HostMotionHandler::flags) flags = nullptr;
};

// What a motion handler's activation does with its record (local): sets the entries given and
// leaves the others as the host has them.
void setHandlerEntries(void* local, const HandlerEntries& entries);

struct Instance {
    HostItem item = nullptr;
    HostItem watched = nullptr;  // an item whose world position evaluation reads
    double heading = 0.5;  // the heading it writes
    int evaluations = 0;
    double readPositionZ = 0.0;  // the item's position z read through the access record
    double readWorldZ = 0.0;  // the item's world position z from the item service
    double watchedWorldZ = 0.0;  // the watched item's world position z from the item service
    std::vector<HostItem> used;  // useItems list: watched, none
};

// Every call, e.g. "create Root", "evaluate Root", "destroy", "changeID", "copy", "load 3".
extern std::vector<std::string> calls;

int HOST_CALL activateHandler(std::int32_t version, HostGlobalFunc lookup, void* local, void* data);
int HOST_CALL activateInterface(std::int32_t version, HostGlobalFunc lookup, void* local, void* data);

}  // namespace fake
