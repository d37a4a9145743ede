// Looking a service table up by name through the host's lookup function.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace qm {

// The use code every lookup of the module passes.
inline constexpr std::int32_t kServiceUseCode = 0;

// The named service's table, or none when there is no lookup function or the host has no such
// service.
template <class Table>
const Table* lookUpService(HostGlobalFunc lookup, const char* name) noexcept {
    return lookup ? static_cast<const Table*>(lookup(name, kServiceUseCode)) : nullptr;
}

}  // namespace qm
