// The evaluation of one bound rig: through the plug-in file's evaluate entry with a motion
// access record, as the host calls it, and through the stand-in host's scene evaluation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_counters.h"
#include "bench_rigs.h"
#include "standin/scene.h"
#include "support/allocation_counter.h"
#include "support/arm_rig.h"
#include "support/scene_access.h"

namespace qm_bench {

namespace {

using standin::Param;

// Allocations per evaluation of the plug-in's entry over one cycle of frames, told apart into
// the plug-in's and the host's by a scene whose services mark the host's code.
qm_test::AllocationCounts entryAllocationsPerCycle(int depth, int frames) {
    const std::unique_ptr<RigScene> marked = buildRigScene(1, depth, true);
    if (!marked->error.empty()) return {};
    qm_test::SceneAccess access(marked->host->scene(), marked->rigs[0].root);
    for (int i = 0; i < frames; ++i)
        marked->handler.evaluate(marked->instances[0], access.at(frameTime(*marked, i, frames)));
    return qm_test::countAllocations([&] {
        for (int i = 0; i < frames; ++i) {
            marked->handler.evaluate(marked->instances[0], access.at(frameTime(*marked, i, frames)));
        }
    });
}

void reportEntryAllocations(benchmark::State& state, const qm_test::AllocationCounts& perCycle, int frames) {
    state.counters["plugin_allocs"] = static_cast<double>(perCycle.plugin) / frames;
    state.counters["allocs"] = static_cast<double>(perCycle.all) / frames;
}

// Replaying frames whose keys exist: the steady state of scrubbing or playing a scene again.
void EvaluateEntry(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const qm_test::AllocationCounts allocations = entryAllocationsPerCycle(depth, kFrames);
    const std::unique_ptr<RigScene> scene = buildRigScene(1, depth, false);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    qm_test::SceneAccess access(scene->host->scene(), scene->rigs[0].root);
    const HostInstance instance = scene->instances[0];
    for (int i = 0; i < kFrames; ++i)
        scene->handler.evaluate(instance, access.at(frameTime(*scene, i)));

    scene->host->resetCallCounts();
    std::int64_t i = 0;
    for (auto _ : state) {
        scene->handler.evaluate(instance, access.at(frameTime(*scene, i++)));
    }
    reportHostCalls(state, scene->host->callCounts());
    reportEntryAllocations(state, allocations, kFrames);
}
BENCHMARK(EvaluateEntry)->ArgName("depth")->Arg(1)->Arg(4)->Arg(16)->Arg(64);

// Every evaluation at a new time: the first play, which creates the four output keys.
void EvaluateEntryNewKeys(benchmark::State& state) {
    const std::unique_ptr<RigScene> scene = buildRigScene(1, static_cast<int>(state.range(0)), false);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    qm_test::SceneAccess access(scene->host->scene(), scene->rigs[0].root);
    const HostInstance instance = scene->instances[0];
    scene->host->resetCallCounts();
    std::int64_t i = 0;
    for (auto _ : state) {
        // The frames of the animation, each pass shifted a little: a new key time on every call.
        const std::int64_t pass = i / kFrames;
        const double time = frameTime(*scene, i++) + static_cast<double>(pass) * 1e-6;
        scene->handler.evaluate(instance, access.at(time));
    }
    reportHostCalls(state, scene->host->callCounts());
}
// A fixed count keeps the keys made (four per call) within bounds.
BENCHMARK(EvaluateEntryNewKeys)->ArgName("depth")->Arg(4)->Iterations(200000);

// The host's evaluation of the scene at a time: the handler and what the host does around it.
void HostEvaluate(benchmark::State& state) {
    const std::unique_ptr<RigScene> scene = buildRigScene(1, static_cast<int>(state.range(0)), false);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    for (int i = 0; i < kFrames; ++i)
        scene->host->evaluate(frameTime(*scene, i));
    scene->host->resetCallCounts();
    qm_test::startCounting();
    std::int64_t i = 0;
    for (auto _ : state) {
        scene->host->evaluate(frameTime(*scene, i++));
    }
    reportAllocations(state, qm_test::stopCounting());
    reportHostCalls(state, scene->host->callCounts());
}
BENCHMARK(HostEvaluate)->ArgName("depth")->Arg(1)->Arg(4)->Arg(16);

// Keys at every frame of the solver's seven envelopes, the root's rotation and the controller's
// position: a scene played for that many frames and scrubbed again.
void fillKeys(RigScene& scene, int keys) {
    standin::Scene& s = scene.host->scene();
    const qm_test::ArmRig& rig = scene.rigs[0];
    const double fps = s.fps();
    const standin::GroupId group = s.findGroup(s.itemGroup(rig.root), "Quellomark");
    for (standin::EnvelopeId e = s.nextEnvelope(group, standin::kNone); e != standin::kNone;
         e = s.nextEnvelope(group, e)) {
        const std::string& name = s.envelopeName(e);
        const double value = name == "Stretch" ? 1.0 : 0.0;
        for (int k = 0; k < keys; ++k)
            s.createKey(e, k / fps, value);
    }
    for (int k = 0; k < keys; ++k) {
        const double phase = static_cast<double>(k % 360) * 0.0174533;
        s.setParam(rig.controller, Param::Position, standin::Vec3{3.0 + std::sin(phase), 1.5, 2.0 + std::cos(phase)},
                   k / fps);
        s.setParam(rig.root, Param::Rotation, standin::Vec3{0.1 * std::sin(phase), 0.0, 0.05}, k / fps);
    }
}

void EvaluateEntryWithKeys(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const std::unique_ptr<RigScene> scene = buildRigScene(1, 4, false);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    fillKeys(*scene, keys);
    qm_test::SceneAccess access(scene->host->scene(), scene->rigs[0].root);
    const HostInstance instance = scene->instances[0];
    scene->host->resetCallCounts();
    std::int64_t i = 0;
    for (auto _ : state) {
        scene->handler.evaluate(instance, access.at(frameTime(*scene, i++, keys)));
    }
    reportHostCalls(state, scene->host->callCounts());
}
BENCHMARK(EvaluateEntryWithKeys)->ArgName("keys")->Arg(100)->Arg(100000);

}  // namespace

}  // namespace qm_bench
