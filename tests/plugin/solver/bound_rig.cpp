/*
 * Builds a limb rig on the fake host and hands out solver instances already bound to it. The
 * constructor makes the items and the seven channels and keeps their handles. boundInstance copies
 * those handles into a new instance, so each one starts with its own solver state but shares the
 * host's channels and keys.
 */
#include "bound_rig.h"

namespace qm::test {

BoundRig::BoundRig() {
    host.logsCalls = false;
    root = addItem();
    controller = addItem();
    end = addItem();
    setParam(root, HOST_PARAM_SCALING, 1, 1, 1);
    const int group = host.addGroup("Quellomark", 0);
    auto channel = [this, group](const char* name, double value) {
        return fake::envelope(host.addEnvelope(name, group, value));
    };
    angleArm1 = channel("AngleArm1", 0.0);
    angleArm2 = channel("AngleArm2", 0.0);
    zPosArm2 = channel("ZPosArm2", 0.0);
    zPosArm3 = channel("ZPosArm3", 0.0);
    ikfkBlend = channel("IKFKBlend", 0.0);
    ctrlRotConst = channel("CtrlRotConst", 0.0);
    stretch = channel("Stretch", 1.0);
}

HostItem BoundRig::addItem(HostItem parent) { return fake::item(host.addItem("", fake::id(parent))); }

SolverInstance BoundRig::boundInstance() const {
    SolverInstance instance;
    instance.rootItem = root;
    instance.controllerItem = controller;
    instance.endItem = end;
    instance.boneLengths = {1.0, 1.0};
    // Both lists have three slots; the third angle and the first offset have no channel, hence the
    // nulls.
    instance.angleEnvelopes = {angleArm1, angleArm2, nullptr};
    instance.offsetEnvelopes = {nullptr, zPosArm2, zPosArm3};
    instance.blendEnvelope = ikfkBlend;
    instance.ctrlRotEnvelope = ctrlRotConst;
    instance.stretchEnvelope = stretch;
    return instance;
}

}  // namespace qm::test
