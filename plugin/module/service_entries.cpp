/*
 * Adapts the host's callback signatures to the layers below: each entry puts hostServices in front
 * of its arguments and passes on any result unchanged. They work with whatever the last accepted
 * activateHandler call stored.
 */
#include "module/service_entries.h"

#include "instance/instance_lifecycle.h"
#include "instance/scene_persistence.h"
#include "module/kept_services.h"
#include "solver/evaluate_motion.h"
#include "ui/options_panel.h"

namespace qm {

// error is never written, so only the returned instance can tell the host of a failure.
HostInstance HOST_CALL createInstance(void* /*hostData*/, HostItem item, HostError* /*error*/) noexcept {
    return createSolverInstance(hostServices, item);
}

HostError HOST_CALL saveInstance(HostInstance instance, const HostSaveState* state) noexcept {
    return saveInstanceBlock(hostServices, instance, state);
}

HostError HOST_CALL loadInstance(HostInstance instance, const HostLoadState* state) noexcept {
    return loadInstanceBlock(hostServices, instance, state);
}

void HOST_CALL evaluateMotion(HostInstance instance, const HostMotionAccess* access) noexcept {
    evaluateInstance(hostServices, instance, access);
}

// Installed by activateInterface, which stores no services, so this too relies on activateHandler.
HostError HOST_CALL openOptions(HostInstance instance) noexcept { return openOptionsPanel(hostServices, instance); }

}  // namespace qm
