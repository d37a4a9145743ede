// The plug-in's own share of an evaluation: a bound instance of the plug-in file evaluated
// against scene services that answer at once from a table, so that nothing of the stand-in
// host's own work (envelopes, keys, world matrices) is in the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_counters.h"
#include "bench_rigs.h"
#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/item_info.h"
#include "record/solver_instance.h"
#include "standin/handles.h"
#include "support/allocation_counter.h"

namespace qm_bench {

namespace {

// The answers of the table-driven services; one rig at a time.
struct TableScene {
    std::vector<HostItem> parents;  // by the stand-in's item id
    HostItem controller = nullptr;
    HostEnvelope stretch = nullptr;
    std::uint64_t calls = 0;
};
TableScene g_table;

HostItem HOST_CALL tableParent(HostItem item) {
    ++g_table.calls;
    const standin::ItemId id = standin::fromHostItem(item);
    return id < g_table.parents.size() ? g_table.parents[id] : nullptr;
}

void HOST_CALL tableParam(HostItem item, std::int32_t code, double time, double out[3]) {
    ++g_table.calls;
    switch (code) {
        case HOST_PARAM_WORLD_POSITION:
            if (item == g_table.controller) {
                out[0] = 3.0 + std::sin(time);
                out[1] = 1.5;
                out[2] = 2.0 + std::cos(time);
            } else {
                out[0] = 0.25;
            }
            break;
        case HOST_PARAM_POSITION:
            out[1] = 0.05;
            out[2] = 0.02;
            break;
        case HOST_PARAM_ROTATION:
            out[0] = 0.01;
            out[2] = 0.005;
            break;
        case HOST_PARAM_SCALING:
            out[0] = out[1] = out[2] = 1.0;
            break;
        default:
            break;
    }
}

double HOST_CALL tableEnvelopeValue(HostEnvelope envelope, double) {
    ++g_table.calls;
    return envelope == g_table.stretch ? 1.0 : 0.0;
}

HostKey HOST_CALL tableFindKey(HostEnvelope, double) {
    ++g_table.calls;
    return standin::toHostKey(1);
}

HostKey HOST_CALL tableCreateKey(HostEnvelope, double, double) {
    ++g_table.calls;
    return standin::toHostKey(1);
}

std::int32_t HOST_CALL tableKeySet(HostEnvelope, HostKey, std::int32_t, void*) {
    ++g_table.calls;
    return 1;
}

HostItemInfo tableItems() {
    HostItemInfo items{};
    items.parent = tableParent;
    items.param = tableParam;
    return items;
}
const HostItemInfo kTableItems = tableItems();

HostChannelInfo tableChannels() {
    HostChannelInfo channels{};
    channels.envelopeValue = tableEnvelopeValue;
    return channels;
}
const HostChannelInfo kTableChannels = tableChannels();

HostEnvelopeFuncs tableEnvelopes() {
    HostEnvelopeFuncs envelopes{};
    envelopes.findKey = tableFindKey;
    envelopes.createKey = tableCreateKey;
    envelopes.keySet = tableKeySet;
    return envelopes;
}
const HostEnvelopeFuncs kTableEnvelopes = tableEnvelopes();

void* HOST_CALL tableLookup(const char* name, std::int32_t) {
    const std::string wanted = name;
    if (wanted == HOST_ITEM_INFO_NAME) return const_cast<HostItemInfo*>(&kTableItems);
    if (wanted == HOST_CHANNEL_INFO_NAME) return const_cast<HostChannelInfo*>(&kTableChannels);
    if (wanted == HOST_ENVELOPE_SERVICE_NAME) return const_cast<HostEnvelopeFuncs*>(&kTableEnvelopes);
    return nullptr;
}

void HOST_CALL fixedRead(void*, std::int32_t, double, double out[3]) {
    out[0] = 0.1;
    out[1] = -0.05;
    out[2] = 0.2;
}

void HOST_CALL ignoredWrite(void* data, std::int32_t, const double value[3]) {
    benchmark::DoNotOptimize(value[0]);
    benchmark::DoNotOptimize(data);
}

void PluginOnlyEvaluate(benchmark::State& state) {
    const std::unique_ptr<RigScene> scene = buildRigScene(1, static_cast<int>(state.range(0)), false);
    if (!scene->error.empty()) return state.SkipWithError(scene->error.c_str());
    const standin::Scene& s = scene->host->scene();
    g_table = TableScene{};
    for (const standin::ItemId item : s.items()) {
        if (item >= g_table.parents.size()) g_table.parents.resize(item + 1, nullptr);
        g_table.parents[item] = standin::toHostItem(s.parent(item));
    }
    g_table.controller = standin::toHostItem(scene->rigs[0].controller);
    const auto* record = static_cast<const qm::SolverInstance*>(scene->instances[0]);
    g_table.stretch = record->stretchEnvelope;

    // The instance was bound by the stand-in host; from now on the plug-in asks the tables.
    qm_test::PluginHandler tableHandler;
    std::string error;
    if (!tableHandler.openBuilt(error, tableLookup)) return state.SkipWithError(error.c_str());
    const HostInstance instance = scene->instances[0];
    HostMotionAccess access{nullptr, nullptr, 0, 0.0, fixedRead, ignoredWrite};
    g_table.calls = 0;
    qm_test::startCounting();
    std::int64_t i = 0;
    for (auto _ : state) {
        access.time = frameTime(*scene, i++);
        tableHandler.evaluate(instance, access);
    }
    reportAllocations(state, qm_test::stopCounting());
    state.counters["host_calls"] = perOperation(static_cast<double>(g_table.calls));
}
BENCHMARK(PluginOnlyEvaluate)->ArgName("depth")->Arg(1)->Arg(4)->Arg(16)->Arg(64);

}  // namespace

}  // namespace qm_bench
