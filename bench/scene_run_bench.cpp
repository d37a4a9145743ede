// A whole run as the quellomark command makes it: a scene of many rigs built in the stand-in
// host and evaluated frame by frame from the first frame on, keys being created as it goes.
#include <benchmark/benchmark.h>

#include <chrono>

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

// 100 and 1000 rigs, each a scene of its own, run side by side in blocks of the same number of
// rig-frames (ten frames of the 100, then one of the 1000), each block timed on its own. Whatever
// else the machine does meets both alike, so their ratio holds where the figures of separate
// runs scatter by more than what is sought. Both scenes run all their frames in order, creating
// their keys as they go, as SceneRun does.
void SceneRunSideBySide(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    constexpr int kSmall = 100, kLarge = 1000, kBlock = kLarge / kSmall;
    double smallSeconds = 0.0, largeSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<RigScene> small = buildRigScene(kSmall, 4, false);
        std::unique_ptr<RigScene> large = buildRigScene(kLarge, 4, false);
        if (!small->error.empty() || !large->error.empty()) {
            state.SkipWithError((small->error + large->error).c_str());
            break;
        }
        state.ResumeTiming();
        using Clock = std::chrono::steady_clock;
        for (int f = 0; f < frames; f += kBlock) {
            const Clock::time_point start = Clock::now();
            for (int g = f; g < f + kBlock && g < frames; ++g)
                small->host->evaluate(frameTime(*small, g, frames));
            const Clock::time_point between = Clock::now();
            for (int g = f; g < f + kBlock && g < frames; ++g)
                large->host->evaluate(frameTime(*large, g, frames));
            smallSeconds += std::chrono::duration<double>(between - start).count();
            largeSeconds += std::chrono::duration<double>(Clock::now() - between).count();
        }
        state.PauseTiming();
        small.reset();
        large.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    const double smallPer = smallSeconds / (runs * kSmall * frames);
    const double largePer = largeSeconds / (runs * kLarge * frames);
    state.counters["us_per_rig_frame_100"] = smallPer * 1e6;
    state.counters["us_per_rig_frame_1000"] = largePer * 1e6;
    state.counters["ratio_1000_to_100"] = largePer / smallPer;
}
BENCHMARK(SceneRunSideBySide)->ArgNames({"frames"})->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace qm_bench
