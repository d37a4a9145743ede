// A small host for the solver tests: items with parameters and parents, number envelopes with
// keys, and a motion access record. It installs its tables as the module's host services for
// its lifetime. Its callbacks never allocate, so allocation checks see the solver alone.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "host/motion_handler.h"
#include "record/solver_instance.h"
#include "module/kept_services.h"

namespace qm::test {

struct FakeItem {
    std::array<std::optional<std::array<double, 3>>, 16> params;  // by parameter code
    HostItem parent = nullptr;
    std::array<int, 16> paramQueries{};  // by parameter code
    int parentQueries = 0;
};

struct FakeKey {
    double time = 0.0;
    double value = 0.0;
};

struct FakeEnvelope {
    double value = 0.0;  // what the channel service answers at every time
    std::vector<FakeKey> keys;
};

struct KeyWrite {
    HostEnvelope envelope;
    double time;
    double value;
};

struct RotationWrite {
    int32_t param;
    std::array<double, 3> value;
};

class FakeSolverHost {
public:
    FakeSolverHost();
    ~FakeSolverHost();
    FakeSolverHost(const FakeSolverHost&) = delete;
    FakeSolverHost& operator=(const FakeSolverHost&) = delete;

    HostItem addItem(HostItem parent = nullptr);
    FakeItem& item(HostItem handle);
    void setParam(HostItem handle, int32_t code, double a, double b, double c);
    void setWorldPosition(HostItem handle, double x, double y, double z);

    HostEnvelope addEnvelope(double value = 0.0);
    FakeEnvelope& envelope(HostEnvelope handle);
    // The value of the key at exactly time, if there is one.
    std::optional<double> keyAt(HostEnvelope handle, double time);

    // An instance whose rig is bound: bindRig asks the host nothing for it.
    SolverInstance boundInstance();

    // The access record of an evaluation at time; reads answer keyedRotation.
    HostMotionAccess access(double time);

    std::array<double, 3> keyedRotation{};
    int rotationReads = 0;
    std::vector<RotationWrite> rotationWrites;
    std::vector<KeyWrite> keyWrites;

    HostItem root = nullptr;
    HostItem controller = nullptr;
    HostItem end = nullptr;
    HostEnvelope angleArm1 = nullptr, angleArm2 = nullptr, zPosArm2 = nullptr, zPosArm3 = nullptr;
    HostEnvelope ikfkBlend = nullptr, ctrlRotConst = nullptr, stretch = nullptr;

private:
    HostItemInfo items_;
    HostBoneInfo bones_;
    HostChannelInfo channels_;
    HostEnvelopeFuncs envelopes_;
    HostServices saved_;
    std::deque<FakeItem> itemStore_;
    std::deque<FakeEnvelope> envelopeStore_;
};

}  // namespace qm::test
