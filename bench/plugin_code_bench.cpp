// Parts of the evaluation on their own, with the plug-in's code linked in: the limb solve, the
// binding of a bound rig, and the matrix operations.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench_counters.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "record/solver_instance.h"
#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/mat4.h"
#include "math/vector_ops.h"
#include "module/kept_services.h"
#include "module/module_entries.h"
#include "rig/rig_binding.h"
#include "solver/solve_limb.h"
#include "support/allocation_counter.h"
#include "support/arm_rig.h"

namespace qm_bench {

namespace {

constexpr const char* kLinkedServer = "QuellomarkLinked";

// A host with one arm rig and an instance of the linked-in handler on its root.
struct LinkedRig {
    standin::Host host;
    qm_test::ArmRig rig;
    // Borrowed from the host's record of the instance, not freed here; null if applying the
    // handler failed.
    qm::SolverInstance* instance = nullptr;
    std::string error;

    // Registers the handler's activation function from this binary, so no plug-in file is loaded,
    // then applies it to the root of a rig built with a chain of 4. Failure shows as a null
    // instance or a non-empty error, and a benchmark must check both before its loop.
    LinkedRig() {
        host.registerServer(HOST_MOTION_HANDLER_CLASS, kLinkedServer, qm::activateHandler);
        rig = qm_test::buildArm(host.scene(), qm_test::chainLayout(4));
        const standin::InstanceId id = host.applyHandler(rig.root, kLinkedServer, error);
        standin::InstanceInfo info;
        // The cast relies on the linked-in handler having made this instance, so that the host's
        // untyped pointer really is a SolverInstance.
        if (id != 0 && host.instanceInfo(id, info)) instance = static_cast<qm::SolverInstance*>(info.instance);
        // An instance can exist without a complete rig; two bone lengths are the sign that binding
        // found the limb.
        if (instance != nullptr && instance->boneLengths.size() != 2) error = "the rig is not bound";
    }
};

// Reaches that take every branch of the solve: bent, nearly straight, softly and fully stretched.
constexpr std::array<qm::Vec3d, 6> kReaches = {
    {{1.0, 2.0, 1.5}, {0.0, 0.0, 5.4}, {0.0, 3.0, 4.3}, {4.0, 1.0, 3.0}, {0.0, 0.0, 6.2}, {2.0, 3.0, 9.0}}};

void SolveLimb(benchmark::State& state) {
    LinkedRig linked;
    if (linked.instance == nullptr || !linked.error.empty()) return state.SkipWithError(linked.error.c_str());
    const auto* channels = static_cast<const HostChannelInfo*>(linked.host.findService(HOST_CHANNEL_INFO_NAME));
    const auto* envelopes = static_cast<const HostEnvelopeFuncs*>(linked.host.findService(HOST_ENVELOPE_SERVICE_NAME));
    // One pass first, so that the timed ones set keys rather than create them.
    for (std::size_t i = 0; i < kReaches.size(); ++i) {
        // The index serves as the key time, so this pass makes keys at times 0 to 5, and the timed
        // loop returns to just those.
        qm::solveLimb(channels, envelopes, *linked.instance, static_cast<double>(i), kReaches[i]);
    }
    // Calls are reset and allocation counting starts only after the first pass, because both
    // totals are divided by the timed iterations alone.
    linked.host.resetCallCounts();
    qm_test::startCounting();
    std::size_t i = 0;
    for (auto _ : state) {
        // Target and time share one index: the eighth call has i = 7, so k = 1 and it solves
        // kReaches[1] at time 1.0 again.
        const std::size_t k = i++ % kReaches.size();
        qm::solveLimb(channels, envelopes, *linked.instance, static_cast<double>(k), kReaches[k]);
    }
    reportAllocations(state, qm_test::stopCounting());
    reportHostCalls(state, linked.host.callCounts());
}
BENCHMARK(SolveLimb);

void BindBoundRig(benchmark::State& state) {
    LinkedRig linked;
    if (linked.instance == nullptr || !linked.error.empty()) return state.SkipWithError(linked.error.c_str());
    linked.host.resetCallCounts();
    qm_test::startCounting();
    for (auto _ : state) {
        // The instance was bound when the handler was applied, so each pass measures binding again
        // over an existing result, not a first binding.
        qm::bindRig(qm::hostServices, *linked.instance);
        // Makes the compiler treat the writes to the instance as observed, so it can't drop them
        // between passes.
        benchmark::ClobberMemory();
    }
    reportAllocations(state, qm_test::stopCounting());
    reportHostCalls(state, linked.host.callCounts());
}
BENCHMARK(BindBoundRig);

// Matrices of the kind an evaluation meets: rotations, a scaled and moved parent frame.
std::array<qm::Mat4, 4> sampleMatrices() {
    std::array<qm::Mat4, 4> m = {qm::fromEuler(0.3, 0.2, 0.1), qm::fromEuler(3.0, 0.2, 3.0),
                                 qm::fromEuler(-1.2, 0.7, 2.5), qm::fromEuler(0.5, -0.4, -0.3)};
    qm::scale(m[2], 1.5);
    // Sets the corner element to 1 whatever the scaling did to it, so that the matrix stays
    // affine.
    m[2].m[3][3] = 1.0f;
    // The last row holds the translation, here (2, -1, 0.5).
    m[3].m[3][0] = 2.0f;
    m[3].m[3][1] = -1.0f;
    m[3].m[3][2] = 0.5f;
    return m;
}

void ToEuler(benchmark::State& state) {
    const std::array<qm::Mat4, 4> m = sampleMatrices();
    qm_test::startCounting();
    std::size_t i = 0;
    for (auto _ : state) {
        // The mask cycles through the four matrices without a division; it works because their
        // number is a power of two, and must change if the array's size does.
        qm::EulerAngles e = qm::toEuler(m[i++ & 3]);
        benchmark::DoNotOptimize(e);
    }
    reportAllocations(state, qm_test::stopCounting());
}
BENCHMARK(ToEuler);

void Invert(benchmark::State& state) {
    const std::array<qm::Mat4, 4> m = sampleMatrices();
    qm_test::startCounting();
    std::size_t i = 0;
    for (auto _ : state) {
        // Inversion works in place, so each pass takes a fresh copy; inverting the sample itself
        // would flip it between matrix and inverse.
        qm::Mat4 copy = m[i++ & 3];
        // Hides the value from the optimizer before the call, so the inverse can't be worked out
        // ahead of the loop; the second one keeps the result from being discarded.
        benchmark::DoNotOptimize(copy);
        qm::invert(copy);
        benchmark::DoNotOptimize(copy);
    }
    reportAllocations(state, qm_test::stopCounting());
}
BENCHMARK(Invert);

void Multiply(benchmark::State& state) {
    const std::array<qm::Mat4, 4> m = sampleMatrices();
    qm_test::startCounting();
    std::size_t i = 0;
    for (auto _ : state) {
        // Neighbours are paired in a ring: 0 with 1, 1 with 2, 2 with 3, then 3 with 0.
        qm::Mat4 a = m[i & 3];
        qm::Mat4 b = m[(i + 1) & 3];
        ++i;
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        qm::Mat4 r = qm::multiply(a, b);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, qm_test::stopCounting());
}
BENCHMARK(Multiply);

}  // namespace

}  // namespace qm_bench
