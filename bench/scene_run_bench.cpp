// A whole run as the quellomark command makes it: a scene of many rigs built in the stand-in
// host and evaluated frame by frame from the first frame on, keys being created as it goes.
#include <benchmark/benchmark.h>

#include "bench_counters.h"
#include "bench_rigs.h"

namespace qm_bench {

namespace {

void SceneRun(benchmark::State& state) {
    const int rigs = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    std::uint64_t hostCalls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<RigScene> scene = buildRigScene(rigs, 4, false);
        if (!scene->error.empty()) {
            state.SkipWithError(scene->error.c_str());
            break;
        }
        scene->host->resetCallCounts();
        state.ResumeTiming();
        for (int f = 0; f < frames; ++f)
            scene->host->evaluate(frameTime(*scene, f, frames));
        state.PauseTiming();
        hostCalls += scene->host->callCounts().total;
        scene.reset();
        state.ResumeTiming();
    }
    const double evaluations = static_cast<double>(rigs) * frames;
    state.counters["evaluations"] = evaluations;
    state.counters["host_calls"] = perOperation(static_cast<double>(hostCalls) / evaluations);
    // Seconds per evaluation of one rig at one frame.
    state.counters["per_rig_frame"] =
        benchmark::Counter(evaluations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SceneRun)
    ->ArgNames({"rigs", "frames"})
    ->Args({100, 100})
    ->Args({1000, 100})
    ->Args({100, 1000})
    ->Args({1000, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace qm_bench
