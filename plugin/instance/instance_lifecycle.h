// The motion handler's instance operations: creation, destruction, copying, the description
// line and the motion flags. None of them throws.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "services/host_services.h"

namespace qm {

// A new SolverInstance for item with its rig bound as far as the scene allows; none when no
// memory can be had. The module's entry createInstance hands it the kept services.
HostInstance createSolverInstance(const HostServices& services, HostItem item) noexcept;
// Releases the instance's names and lists and the record; the scene's items and envelopes stay.
// Accepts none.
void HOST_CALL destroyInstance(HostInstance instance) noexcept;
// Reads nothing from source. Clears the destination's controller, end item and stored names;
// every other field of the destination, its rootItem included, keeps its value. Returns none.
HostError HOST_CALL copyInstance(HostInstance destination, HostInstance source) noexcept;
// The instance's description text, which is always empty.
const char* HOST_CALL describeInstance(HostInstance instance) noexcept;
// Always 0.
std::uint32_t HOST_CALL motionFlags(HostInstance instance) noexcept;

}  // namespace qm
