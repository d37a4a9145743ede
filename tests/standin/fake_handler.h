// A tiny motion handler and interface registered on a Host without a plug-in file. It logs the
// entries the host calls and, on evaluation, keys "Out" in its item's channel group at the
// evaluated time (value 2 * time) and writes a rotation.
#pragma once

#include <string>
#include <vector>

#include "host/host_types.h"
#include "host/module_descriptor.h"

namespace fake {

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
