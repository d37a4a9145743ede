// The plug-in's name search through the stand-in host's item service, over scenes of demonstration
// arms: the step a loaded scene's binding repeats for every instance. The time per item visited is
// the figure; it should not grow with the scene.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_counters.h"
#include "host/item_info.h"
#include "rig/item_search.h"
#include "standin/host.h"

namespace qm_bench {

namespace {

// `rigs` arms as the dense scene holds them: per arm a root object, its three bones in a chain
// under it, and a controller at the top level, the names ending in the arm's number.
void buildArms(standin::Scene& scene, int rigs) {
    for (int i = 0; i < rigs; ++i) {
        const std::string tag = "R" + std::to_string(i);
        const standin::ItemId root = scene.createItem(standin::ItemKind::Object, "Shoulder" + tag);
        const standin::ItemId upper = scene.createBone(root, "UpperArm" + tag, root, 1.0);
        const standin::ItemId middle = scene.createBone(root, "Forearm" + tag, upper, 0.8);
        scene.createBone(root, "Hand" + tag, middle, 0.5);
        scene.createItem(standin::ItemKind::Object, "HandCtrl" + tag);
    }
}

// The default controller search of an arm whose controller is not found: the whole scene, from
// the top level, comparing base names. Counters per item of the scene.
void SceneNameSearch(benchmark::State& state) {
    standin::Host host;
    const int rigs = static_cast<int>(state.range(0));
    buildArms(host.scene(), rigs);
    const auto* items = static_cast<const HostItemInfo*>(host.findService(HOST_ITEM_INFO_NAME));
    const std::string wanted = "HandR" + std::to_string(rigs / 2) + "Ctrl";
    host.resetCallCounts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qm::findItemByBaseName(items, nullptr, wanted));
    }
    const double visited = static_cast<double>(state.iterations()) * rigs * 5;
    state.counters["ns_per_item"] =
        benchmark::Counter(visited, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["calls_per_item"] = static_cast<double>(host.callCounts().total) / visited;
}
BENCHMARK(SceneNameSearch)->ArgName("rigs")->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace qm_bench
