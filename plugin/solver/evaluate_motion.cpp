// The evaluation pipeline: bind, aim, blend with the keyed rotation, solve the limb, write back.
#include "solver/evaluate_motion.h"

#include <cmath>

#include "math/item_transforms.h"
#include "record/solver_instance.h"
#include "rig/rig_binding.h"
#include "services/service_calls.h"
#include "solver/aim_rotation.h"
#include "solver/solve_limb.h"

namespace qm {
namespace {

bool isFiniteRotation(const EulerAngles& rotation) noexcept {
    return std::isfinite(rotation.heading) && std::isfinite(rotation.pitch) && std::isfinite(rotation.bank);
}

double clampedBlend(double w) noexcept {
    if (w > 1.0) {
        return 1.0;
    }
    if (w < 0.0) {
        return 0.0;
    }
    return w;
}

}  // namespace

void evaluateInstance(const HostServices& services, HostInstance handle, const HostMotionAccess* access) noexcept {
    auto* instance = static_cast<SolverInstance*>(handle);
    if (instance == nullptr || access == nullptr) {
        return;
    }
    bindRig(services, *instance);
    if (instance->controllerItem == nullptr) {
        return;
    }

    const double t = access->time;
    double keyed[3] = {0.0, 0.0, 0.0};
    if (access->read != nullptr) {
        access->read(access->data, HOST_PARAM_ROTATION, t, keyed);
    }
    const ItemTriple rootPosition = queryParam(services.items, instance->rootItem, HOST_PARAM_WORLD_POSITION, t);
    const ItemTriple controllerPosition =
        queryParam(services.items, instance->controllerItem, HOST_PARAM_WORLD_POSITION, t);
    const Vec3d aim{controllerPosition[0] - rootPosition[0], controllerPosition[1] - rootPosition[1],
                    controllerPosition[2] - rootPosition[2]};

    // Without a usable aim (controller at the root, straight along the up vector, or no numbers)
    // the item keeps its own keyed rotation for this evaluation and the carried up vector stays.
    EulerAngles rotation{keyed[0], keyed[1], keyed[2]};
    // With the blend envelope bound the bank is the keyed one.
    const AimedBank bank = instance->blendEnvelope != nullptr ? AimedBank::replaced : AimedBank::kept;
    const bool aimed = aimRootRotation(services.items, *instance, aim, t, bank, rotation);

    if (instance->blendEnvelope != nullptr) {
        if (aimed) {
            const double w = clampedBlend(queryEnvelopeValue(services.channels, instance->blendEnvelope, t));
            rotation.heading = (1.0 - w) * rotation.heading + w * keyed[0];
            rotation.pitch = (1.0 - w) * rotation.pitch + w * keyed[1];
            rotation.bank = keyed[2];
        }
        // A reach that is not finite would only key values that are not numbers (an aimed
        // rotation had a finite one).
        if (instance->boneLengths.size() >= 2 && (aimed || isFinite(aim))) {
            solveLimb(services.channels, services.envelopes, *instance, t, aim);
        }
    }

    // A keyed rotation or a blend value that is no number spoils the rotation: the host then
    // keeps the item's own motion rather than being handed values that are no numbers.
    if (access->write != nullptr && isFiniteRotation(rotation)) {
        const double values[3] = {rotation.heading, rotation.pitch, rotation.bank};
        access->write(access->data, HOST_PARAM_ROTATION, values);
    }
}

}  // namespace qm
