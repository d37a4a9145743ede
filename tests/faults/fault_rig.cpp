/*
 * Calls the plug-in's handler directly and sums up one call as an Outcome for tests to check.
 * SetUp loads the plug-in file into the host, apply puts the handler on the rig's root and opens
 * its entries, and evaluate takes the instance apply returned. The rotation is judged from what
 * the handler wrote back, the keys from the scene.
 */
#include "fault_rig.h"

#include <cmath>

#include "support/plugin_host.h"

namespace faults {

void FaultHost::SetUp() {
    std::string error;
    ASSERT_TRUE(qm_test::loadBuiltPlugin(host, error)) << error;
}

HostInstance FaultHost::apply(const qm_test::ArmRig& rig) {
    std::string error;
    HostInstance instance = qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, error));
    EXPECT_NE(instance, nullptr) << error;
    if (!handlerOpen) {
        EXPECT_TRUE(handler.openBuilt(error)) << error;
        handlerOpen = true;
    }
    return instance;
}

Outcome FaultHost::evaluate(HostInstance instance, const qm_test::ArmRig& rig, double time) {
    host.makeCurrent();
    qm_test::SceneAccess access(scene(), rig.root);
    handler.evaluate(instance, access.at(time));
    Outcome out;
    // Exactly one write counts: after none or two, all three rotation flags stay false.
    out.rotationWritten = access.writes() == 1;
    if (out.rotationWritten) {
        const standin::Vec3 keyed = scene().keyedParam(rig.root, standin::Param::Rotation, time);
        const double* w = access.written();
        // The comparison is exact, so a rotation off by rounding alone counts as not kept.
        out.rotationKept = w[0] == keyed.x && w[1] == keyed.y && w[2] == keyed.z;
        out.rotationFinite = std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]);
    }
    for (const standin::EnvelopeId envelope : outputEnvelopes(rig.root)) {
        const standin::KeyId key = scene().findKey(envelope, time);
        standin::KeyData data;
        // An output without a key at this time is skipped, so keysFinite stays true when keys is
        // 0.
        if (key == standin::kNone || !scene().keyData(envelope, key, data)) continue;
        ++out.keys;
        out.keysFinite = out.keysFinite && std::isfinite(data.value);
    }
    return out;
}

std::array<standin::EnvelopeId, 4> FaultHost::outputEnvelopes(standin::ItemId root) {
    std::array<standin::EnvelopeId, 4> found{};
    for (std::size_t i = 0; i < found.size(); ++i)
        found[i] = qm_test::solverEnvelope(scene(), root, qm_test::kOutputChannels.at(i));
    return found;
}

bool FaultHost::hasSolverGroup(standin::ItemId root) { return qm_test::solverGroup(scene(), root) != standin::kNone; }

HostInstance FaultHost::instanceOn(standin::ItemId item) {
    const std::vector<standin::InstanceId> ids = host.instancesOn(item);
    // None or several instances give null, never an arbitrary pick.
    return ids.size() == 1 ? qm_test::pluginInstance(host, ids[0]) : nullptr;
}

}  // namespace faults
