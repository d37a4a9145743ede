// The evaluation pipeline: bind, aim, blend with the keyed rotation, solve the limb, write back.
#include "solver/evaluate_motion.h"

#include "record/solver_instance.h"
#include "services/host_services.h"
#include "rig/rig_binding.h"
#include "solver/aim_rotation.h"
#include "solver/envelope_value.h"
#include "solver/two_bone_solve.h"

namespace qm {
namespace {

Vec3d worldPosition(const HostItemInfo* items, HostItem item, double time) noexcept
{
    double out[3] = {0.0, 0.0, 0.0};
    if (items != nullptr && items->param != nullptr) {
        items->param(item, HOST_PARAM_WORLD_POSITION, time, out);
    }
    return Vec3d{out[0], out[1], out[2]};
}

double clampedBlend(double w) noexcept
{
    if (w > 1.0) {
        return 1.0;
    }
    if (w < 0.0) {
        return 0.0;
    }
    return w;
}

}  // namespace

void HOST_CALL evaluateMotion(HostInstance handle, const HostMotionAccess* access) noexcept
{
    auto* instance = static_cast<SolverInstance*>(handle);
    if (instance == nullptr || access == nullptr) {
        return;
    }
    bindRig(*instance);
    if (instance->controllerItem == nullptr) {
        return;
    }

    const HostServices& services = hostServices;
    const double t = access->time;
    double keyed[3] = {0.0, 0.0, 0.0};
    if (access->read != nullptr) {
        access->read(access->data, HOST_PARAM_ROTATION, t, keyed);
    }
    const Vec3d rootPosition = worldPosition(services.items, instance->rootItem, t);
    const Vec3d controllerPosition = worldPosition(services.items, instance->controllerItem, t);
    const Vec3d aim{controllerPosition.x - rootPosition.x, controllerPosition.y - rootPosition.y,
                    controllerPosition.z - rootPosition.z};

    // Without a usable aim (controller at the root, straight along the up vector, or no numbers)
    // the item keeps its own keyed rotation for this evaluation and the carried up vector stays.
    EulerAngles rotation{keyed[0], keyed[1], keyed[2]};
    const bool aimed = aimRootRotation(services.items, *instance, aim, t, rotation);

    if (instance->blendEnvelope != nullptr) {
        if (aimed) {
            const double w = clampedBlend(envelopeValueAt(services.channels, instance->blendEnvelope, t));
            rotation.heading = (1.0 - w) * rotation.heading + w * keyed[0];
            rotation.pitch = (1.0 - w) * rotation.pitch + w * keyed[1];
            rotation.bank = keyed[2];
        }
        // A reach that is not finite would only key values that are not numbers.
        if (instance->boneLengths.size() >= 2 && isFinite(aim)) {
            solveLimb(services.channels, services.envelopes, *instance, t, aim);
        }
    }

    if (access->write != nullptr) {
        const double values[3] = {rotation.heading, rotation.pitch, rotation.bank};
        access->write(access->data, HOST_PARAM_ROTATION, values);
    }
}

}  // namespace qm
