// A bound rig on the unit tests' fake host (support/fake_host.h), for the solver tests: a root,
// a controller and an end item, and the solver's seven channels, named by handle. The log is off:
// an evaluation of a bound rig then allocates nothing on the host's side.
#pragma once

#include <optional>

#include "record/solver_instance.h"
#include "support/fake_host.h"

namespace qm::test {

class BoundRig {
public:
    BoundRig();

    HostItem addItem(HostItem parent = nullptr);
    fake::Item& item(HostItem handle) { return host.items.at(static_cast<std::size_t>(fake::id(handle))); }
    void setParent(HostItem child, HostItem parent) { item(child).parent = fake::id(parent); }
    void setParam(HostItem handle, int32_t code, double a, double b, double c) {
        host.setParam(fake::id(handle), code, a, b, c);
    }
    void setWorldPosition(HostItem handle, double x, double y, double z) {
        setParam(handle, HOST_PARAM_WORLD_POSITION, x, y, z);
    }
    fake::Envelope& envelope(HostEnvelope handle) {
        return host.envelopes.at(static_cast<std::size_t>(fake::id(handle)));
    }
    std::optional<double> keyAt(HostEnvelope handle, double time) const { return host.keyAt(fake::id(handle), time); }
    // The access record of an evaluation of the root at time.
    HostMotionAccess access(double time) { return host.access(fake::id(root), time); }

    // An instance whose rig is bound: bindRig asks the host nothing for it.
    SolverInstance boundInstance() const;

    fake::Host host;
    std::vector<fake::KeyWrite>& keyWrites = host.keyWrites;
    std::vector<fake::RotationWrite>& rotationWrites = host.rotationWrites;
    std::array<double, 3>& keyedRotation = host.keyedRotation;
    int& rotationReads = host.rotationReads;

    HostItem root = nullptr;
    HostItem controller = nullptr;
    HostItem end = nullptr;
    HostEnvelope angleArm1 = nullptr, angleArm2 = nullptr, zPosArm2 = nullptr, zPosArm3 = nullptr;
    HostEnvelope ikfkBlend = nullptr, ctrlRotConst = nullptr, stretch = nullptr;
};

}  // namespace qm::test
