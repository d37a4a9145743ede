// Finding the limb's end item and controller, checking the chain and binding the rig.
#pragma once

#include "record/solver_instance.h"
#include "services/host_services.h"

namespace qm {

// Fills a missing end item (the bone three generations below rootItem along first children)
// and, when the end item is set, a missing controller (the item named as the end item followed
// by "Ctrl", count suffix ignored, below the top ancestor of the selection). Never replaces an
// item that is set.
void discoverRig(const HostServices& services, SolverInstance& instance) noexcept;
// Resolves stored names, discovers missing items and, while unbound, checks the chain, reads the
// two rest lengths and binds the solver channels. A bound rig costs no host call.
void bindRig(const HostServices& services, SolverInstance& instance) noexcept;

}  // namespace qm
