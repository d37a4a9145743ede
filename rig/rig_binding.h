// Finding the limb's end item and controller, checking the chain and binding the rig.
#pragma once

#include "instance/solver_instance.h"

namespace qm {

// Fills a missing end item and a missing controller by the default rules.
void discoverRig(SolverInstance& instance);
// Resolves stored names, discovers missing items and, while unbound, checks the chain, reads the
// two rest lengths and binds the solver channels. A bound rig costs no host call.
void bindRig(SolverInstance& instance);

}  // namespace qm
