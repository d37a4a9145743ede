// The plug-in's own share of an evaluation: a bound instance of the plug-in file evaluated
// against scene services that answer at once from a table, so that nothing of the stand-in
// host's own work (envelopes, keys, world matrices) is in the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_counters.h"
#include "bench_rigs.h"
#include "standin/handles.h"
#include "support/allocation_counter.h"
#include "support/plugin_host.h"
#include "support/table_host.h"

namespace qm_bench {

namespace {

// Every item of the rig answers alike, but for its world position: the controller circles in
// front of the root.
void answerAlike(HostItem item) {
    qm_test::setParam(item, HOST_PARAM_POSITION, {0.0, 0.05, 0.02});
    qm_test::setParam(item, HOST_PARAM_ROTATION, {0.01, 0.0, 0.005});
    qm_test::setParam(item, HOST_PARAM_SCALING, {1.0, 1.0, 1.0});
    qm_test::setParam(item, HOST_PARAM_WORLD_POSITION, {0.25, 0.0, 0.0});
}

void placeController(qm_test::TableItem& controller, double time) {
    controller.params[HOST_PARAM_WORLD_POSITION] = {3.0 + std::sin(time), 1.5, 2.0 + std::cos(time)};
}

void PluginOnlyEvaluate(benchmark::State& state) {
    const std::unique_ptr<RigScene> scene = buildRigScene(1, static_cast<int>(state.range(0)), false);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    const standin::Scene& s = scene->host->scene();
    const qm_test::ArmRig& rig = scene->rigs[0];
    const standin::EnvelopeId stretch = qm_test::solverEnvelope(s, rig.root, "Stretch");
    if (stretch == standin::kNone) return state.SkipWithError("the rig was not bound");

    // The root's ancestors, topmost first, then the root and the controller, which the instance
    // knows by the stand-in host's handles.
    qm_test::resetTableScene();
    HostItem parent = qm_test::addItem();
    answerAlike(parent);
    for (std::size_t i = 0; i < rig.links.size(); ++i) {
        parent = qm_test::addItem(parent);
        answerAlike(parent);
    }
    const HostItem root = qm_test::addForeignItem(standin::toHostItem(rig.root), parent);
    const HostItem controller = qm_test::addForeignItem(standin::toHostItem(rig.controller));
    answerAlike(root);
    answerAlike(controller);
    qm_test::TableItem& controllerEntry = *qm_test::tableItem(controller);
    qm_test::TableScene& tables = qm_test::tableScene();
    tables.stretch = standin::toHostEnvelope(stretch);
    tables.stretchValue = 1.0;  // "IKFKBlend" answers 0
    tables.keyedRotation = {0.1, -0.05, 0.2};

    // The instance was bound by the stand-in host; from now on the plug-in asks the tables.
    qm_test::PluginHandler tableHandler;
    std::string error;
    if (!tableHandler.openBuilt(error, qm_test::tableLookup(qm_test::TableMode::counted))) {
        return state.SkipWithError(error.c_str());
    }
    const HostInstance instance = scene->instances[0];
    HostMotionAccess access = qm_test::tableAccess(nullptr, 0.0);
    tables.calls = 0;
    qm_test::startCounting();
    std::int64_t i = 0;
    for (auto _ : state) {
        access.time = frameTime(*scene, i++);
        placeController(controllerEntry, access.time);
        tableHandler.evaluate(instance, access);
    }
    reportAllocations(state, qm_test::stopCounting());
    state.counters["host_calls"] = perOperation(static_cast<double>(tables.calls));
}
BENCHMARK(PluginOnlyEvaluate)->ArgName("depth")->Arg(1)->Arg(4)->Arg(16)->Arg(64);

}  // namespace

}  // namespace qm_bench
