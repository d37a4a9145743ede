/*
 * Makes, resets and frees the solver record behind the host's instance handle. Creation passes
 * ownership to the host and destroyInstance ends it, so a handle must not be used after that. A
 * copy transfers nothing; it only drops item references in the destination.
 */
#include "instance/instance_lifecycle.h"

#include <memory>

#include "record/solver_instance.h"
#include "rig/rig_binding.h"

namespace qm {

namespace {

SolverInstance* asSolverInstance(HostInstance instance) noexcept { return static_cast<SolverInstance*>(instance); }

}  // namespace

HostInstance createSolverInstance(const HostServices& services, HostItem item) noexcept {
    try {
        // Owns the record until release, so an exception in a later step frees it.
        auto instance = std::make_unique<SolverInstance>();
        // Set before bindRig, which is given the item only through this field.
        instance->rootItem = item;
        // Binding only appends to these lists; room for them now keeps it from allocating.
        instance->boneLengths.reserve(2);
        instance->angleEnvelopes.reserve(3);
        instance->offsetEnvelopes.reserve(3);
        bindRig(services, *instance);
        return instance.release();
    } catch (...) {
        return nullptr;
    }
}

void HOST_CALL destroyInstance(HostInstance instance) noexcept { delete asSolverInstance(instance); }

HostError HOST_CALL copyInstance(HostInstance destination, HostInstance /*source*/) noexcept {
    if (SolverInstance* target = asSolverInstance(destination)) {
        // saveInstanceBlock prefers a pending pair of names to the items, so names left here would
        // still be saved.
        target->pendingControllerName.reset();
        target->pendingEndName.reset();
        target->controllerItem = nullptr;
        target->endItem = nullptr;
        target->usedItems.fill(nullptr);
    }
    return nullptr;
}

const char* HOST_CALL describeInstance(HostInstance instance) noexcept {
    const SolverInstance* solver = asSolverInstance(instance);
    return solver ? solver->description : "";
}

std::uint32_t HOST_CALL motionFlags(HostInstance /*instance*/) noexcept { return 0; }

}  // namespace qm
