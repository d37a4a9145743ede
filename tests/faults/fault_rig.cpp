#include "fault_rig.h"

#include <cmath>

namespace faults {

namespace {

const char* const kOutputs[4] = {"AngleArm1", "AngleArm2", "ZPosArm2", "ZPosArm3"};

}  // namespace

void FaultHost::SetUp() {
    std::string error;
    ASSERT_TRUE(host.loadPlugin(QM_PLUGIN_PATH, error)) << error;
}

HostInstance FaultHost::apply(const qm_perf::ArmRig& rig) {
    std::string error;
    HostInstance instance = qm_perf::applyHandler(host, rig, error);
    EXPECT_NE(instance, nullptr) << error;
    if (!handlerOpen) {
        EXPECT_TRUE(handler.open(QM_PLUGIN_PATH, error)) << error;
        handlerOpen = true;
    }
    return instance;
}

Outcome FaultHost::evaluate(HostInstance instance, const qm_perf::ArmRig& rig, double time) {
    host.makeCurrent();
    qm_perf::SceneAccess access(scene(), rig.root);
    handler.evaluate(instance, access.at(time));
    Outcome out;
    out.rotationWritten = access.writes() == 1;
    if (out.rotationWritten) {
        const standin::Vec3 keyed = scene().keyedParam(rig.root, standin::Param::Rotation, time);
        const double* w = access.written();
        out.rotationKept = w[0] == keyed.x && w[1] == keyed.y && w[2] == keyed.z;
        out.rotationFinite = std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]);
    }
    for (const standin::EnvelopeId envelope : outputEnvelopes(rig.root)) {
        const standin::KeyId key = scene().findKey(envelope, time);
        standin::KeyData data;
        if (key == standin::kNone || !scene().keyData(envelope, key, data)) continue;
        ++out.keys;
        out.keysFinite = out.keysFinite && std::isfinite(data.value);
    }
    return out;
}

std::array<standin::EnvelopeId, 4> FaultHost::outputEnvelopes(standin::ItemId root) {
    std::array<standin::EnvelopeId, 4> found{};
    const standin::GroupId group = scene().findGroup(scene().itemGroup(root), "Quellomark");
    if (group == standin::kNone) return found;
    for (int i = 0; i < 4; ++i) found[i] = scene().findEnvelope(group, kOutputs[i]);
    return found;
}

bool FaultHost::hasSolverGroup(standin::ItemId root) {
    return scene().findGroup(scene().itemGroup(root), "Quellomark") != standin::kNone;
}

HostInstance FaultHost::instanceOn(standin::ItemId item) {
    const std::vector<standin::InstanceId> ids = host.instancesOn(item);
    standin::InstanceInfo info;
    if (ids.size() != 1 || !host.instanceInfo(ids[0], info)) return nullptr;
    return info.instance;
}

}  // namespace faults
