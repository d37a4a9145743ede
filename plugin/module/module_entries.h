// The module's startup and shutdown entries and the activation of its two servers.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace qm {

// The startup result the host receives: always 4.
std::int32_t HOST_CALL moduleStartup() noexcept;
// Releases nothing: the kept service tables belong to the host.
void HOST_CALL moduleShutdown() noexcept;

// "ItemMotionHandler": fills the handler record (a HostMotionHandler) and keeps the host's
// lookup and scene services in hostServices. 0 on success, 1 for a version other than 4.
int HOST_CALL activateHandler(std::int32_t version, HostGlobalFunc lookup, void* local, void* serverData) noexcept;
// "ItemMotionInterface": fills the interface record (a HostInterface). 0 on success, 1 for a
// version other than 4. Neither reads nor replaces hostServices.
int HOST_CALL activateInterface(std::int32_t version, HostGlobalFunc lookup, void* local, void* serverData) noexcept;

}  // namespace qm
