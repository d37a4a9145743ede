// Instructions per operation, counted by Valgrind's callgrind: `solveLimb` with its four key
// writes, and the whole evaluation of a bound rig through the plug-in file's evaluate entry at a
// root depth, both against scene services that answer at once from tables. Collection is on only
// around the loop of operations (loop included), so setting the scene up costs nothing.
//
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=OUT \
//       qm_instruction_counts solve | evaluate DEPTH | host DEPTH
//
// "host" is the same evaluation through the stand-in host's own scene services, over an animated
// rig whose output keys exist (a scene played again): less "evaluate", what is left is the
// host's answering.
//
// scripts/bench.sh runs it for solveLimb and depths 0, 1, 4 and 16 and divides the instructions
// callgrind reports by the operations this program prints.
#include <valgrind/callgrind.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/channel_info.h"
#include "host/envelope_service.h"
#include "host/item_info.h"
#include "record/solver_instance.h"
#include "math/aim_frame.h"
#include "math/euler_angles.h"
#include "math/mat4.h"
#include "math/vector_ops.h"
#include "solver/solve_limb.h"
#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_handler.h"
#include "support/plugin_host.h"
#include "support/scene_access.h"

namespace {

constexpr int kTargets = 4096;
constexpr int kRounds = 4;  // operations: kRounds * kTargets
constexpr int kMaxDepth = 16;

// Reaches spread over the bent, the softly bent, the stretching and the capped range of a chain
// of the given length, in every direction.
std::vector<qm::Vec3d> makeTargets(double chain) {
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> reach(0.2, 1.5);
    std::vector<qm::Vec3d> targets;
    while (targets.size() < kTargets) {
        qm::Vec3d v{unit(random), unit(random), unit(random)};
        const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (n < 0.1 || n > 1.0) continue;
        const double length = chain * reach(random) / n;
        targets.push_back(qm::Vec3d{v.x * length, v.y * length, v.z * length});
    }
    return targets;
}

// ---- Scene services answering from tables.

struct Tables {
    std::vector<qm::Vec3d> targets;
    std::size_t current = 0;  // the target of this operation
    HostItem root = nullptr;
    HostItem controller = nullptr;
    std::array<char, kMaxDepth + 1> ancestorSlots{};
    int depth = 0;
    HostEnvelope stretch = nullptr;
    char keySlot = 0;
};
Tables g_tables;

bool isAncestor(HostItem item, int& index) {
    const char* p = static_cast<const char*>(static_cast<const void*>(item));
    const char* first = g_tables.ancestorSlots.data();
    if (p < first || p >= first + g_tables.depth) return false;
    index = static_cast<int>(p - first);
    return true;
}

HostItem ancestor(int index) {
    return static_cast<HostItem>(static_cast<void*>(&g_tables.ancestorSlots[static_cast<std::size_t>(index)]));
}

HostItem HOST_CALL tableParent(HostItem item) {
    int index = 0;
    if (item == g_tables.root) return g_tables.depth > 0 ? ancestor(0) : nullptr;
    if (isAncestor(item, index)) return index + 1 < g_tables.depth ? ancestor(index + 1) : nullptr;
    return nullptr;
}

void HOST_CALL tableParam(HostItem item, std::int32_t code, double, double out[3]) {
    if (code == HOST_PARAM_WORLD_POSITION) {
        if (item == g_tables.controller) {
            const qm::Vec3d& t = g_tables.targets[g_tables.current];
            out[0] = 0.25 + t.x;
            out[1] = 1.5 + t.y;
            out[2] = -0.5 + t.z;
        } else {
            out[0] = 0.25;
            out[1] = 1.5;
            out[2] = -0.5;
        }
        return;
    }
    int index = 0;
    if (!isAncestor(item, index)) return;  // the root's pivot rotation: zeros
    switch (code) {
        case HOST_PARAM_ROTATION:
            out[0] = 0.3;
            out[1] = 0.1;
            break;
        case HOST_PARAM_POSITION:
            out[1] = 1.0;
            out[2] = 0.5;
            break;
        case HOST_PARAM_SCALING:
            out[0] = out[1] = out[2] = 1.0;
            break;
        default:
            break;
    }
}

double HOST_CALL tableEnvelopeValue(HostEnvelope envelope, double) {
    // Stretch 1; "IKFKBlend" 0.
    return envelope == g_tables.stretch ? 1.0 : 0.0;
}

HostKey HOST_CALL tableFindKey(HostEnvelope, double) {
    return static_cast<HostKey>(static_cast<void*>(&g_tables.keySlot));
}

std::int32_t HOST_CALL tableKeySet(HostEnvelope, HostKey, std::int32_t, void*) { return 1; }

HostKey HOST_CALL tableCreateKey(HostEnvelope, double, double) {
    return static_cast<HostKey>(static_cast<void*>(&g_tables.keySlot));
}

HostItemInfo makeItems() {
    HostItemInfo items{};
    items.parent = tableParent;
    items.param = tableParam;
    return items;
}
const HostItemInfo kItems = makeItems();

HostChannelInfo makeChannels() {
    HostChannelInfo channels{};
    channels.envelopeValue = tableEnvelopeValue;
    return channels;
}
const HostChannelInfo kChannels = makeChannels();

HostEnvelopeFuncs makeEnvelopes() {
    HostEnvelopeFuncs envelopes{};
    envelopes.findKey = tableFindKey;
    envelopes.createKey = tableCreateKey;
    envelopes.keySet = tableKeySet;
    return envelopes;
}
const HostEnvelopeFuncs kEnvelopes = makeEnvelopes();

void* HOST_CALL tableLookup(const char* name, std::int32_t) {
    const std::string wanted = name;
    if (wanted == HOST_ITEM_INFO_NAME) return const_cast<HostItemInfo*>(&kItems);
    if (wanted == HOST_CHANNEL_INFO_NAME) return const_cast<HostChannelInfo*>(&kChannels);
    if (wanted == HOST_ENVELOPE_SERVICE_NAME) return const_cast<HostEnvelopeFuncs*>(&kEnvelopes);
    return nullptr;
}

void HOST_CALL fixedRead(void*, std::int32_t, double, double out[3]) {
    out[0] = 0.1;
    out[1] = -0.05;
    out[2] = 0.2;
}

double g_written = 0.0;
void HOST_CALL keepWrite(void*, std::int32_t, const double value[3]) { g_written += value[0]; }

int countSolve() {
    char envelopeSlots[4] = {};
    auto envelope = [&envelopeSlots](int i) {
        return static_cast<HostEnvelope>(static_cast<void*>(&envelopeSlots[i]));
    };
    qm::SolverInstance instance;
    instance.boneLengths = {3.0, 2.5};
    instance.angleEnvelopes = {envelope(0), envelope(1), nullptr};
    instance.offsetEnvelopes = {nullptr, envelope(2), envelope(3)};
    instance.stretchEnvelope = g_tables.stretch;
    g_tables.targets = makeTargets(5.5);

    CALLGRIND_TOGGLE_COLLECT;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kTargets; ++i) {
            qm::solveLimb(&kChannels, &kEnvelopes, instance, 1.0, g_tables.targets[i]);
        }
    }
    CALLGRIND_TOGGLE_COLLECT;
    return kRounds * kTargets;
}

int countEvaluate(int depth) {
    // A rig bound by the stand-in host; from then on the plug-in asks the tables, whose parents
    // give the root its depth.
    standin::Host host;
    const qm_test::ArmRig rig = qm_test::buildArm(host.scene());
    std::string error;
    if (!qm_test::loadBuiltPlugin(host, error)) {
        std::fprintf(stderr, "qm_instruction_counts: %s\n", error.c_str());
        return 0;
    }
    const standin::InstanceId id = qm_test::applyHandler(host, rig.root, error);
    qm::SolverInstance* record = qm_test::solverRecord(host, id);
    if (record == nullptr || record->angleEnvelopes.empty() || record->boneLengths.size() != 2) {
        std::fprintf(stderr, "qm_instruction_counts: the rig was not bound %s\n", error.c_str());
        return 0;
    }
    qm_test::PluginHandler handler;
    if (!handler.openBuilt(error, tableLookup)) {
        std::fprintf(stderr, "qm_instruction_counts: %s\n", error.c_str());
        return 0;
    }
    g_tables.root = record->rootItem;
    g_tables.controller = record->controllerItem;
    g_tables.stretch = record->stretchEnvelope;
    g_tables.depth = depth;
    g_tables.targets = makeTargets(record->boneLengths[0] + record->boneLengths[1]);
    const HostInstance instance = qm_test::pluginInstance(host, id);
    HostMotionAccess access{nullptr, record->rootItem, 0, 1.0, fixedRead, keepWrite};

    CALLGRIND_TOGGLE_COLLECT;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kTargets; ++i) {
            g_tables.current = i;
            handler.evaluate(instance, access);
        }
    }
    CALLGRIND_TOGGLE_COLLECT;
    return kRounds * kTargets;
}

int countHostEvaluate(int depth) {
    standin::Host host;
    const qm_test::ArmRig rig = qm_test::buildArm(host.scene(), qm_test::chainLayout(depth));
    constexpr int lastFrame = 1000;
    qm_test::animateArm(host.scene(), rig, lastFrame);
    std::string error;
    if (!qm_test::loadBuiltPlugin(host, error)) {
        std::fprintf(stderr, "qm_instruction_counts: %s\n", error.c_str());
        return 0;
    }
    const HostInstance instance = qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, error));
    qm_test::PluginHandler handler;
    if (instance == nullptr || !handler.openBuilt(error)) {
        std::fprintf(stderr, "qm_instruction_counts: %s\n", error.c_str());
        return 0;
    }
    host.makeCurrent();
    qm_test::SceneAccess access(host.scene(), rig.root);
    auto frameTime = [&host](int i) { return static_cast<double>(i % lastFrame) / host.scene().fps(); };
    // One play creates the keys; the counted ones play the scene again.
    for (int i = 0; i < lastFrame; ++i)
        handler.evaluate(instance, access.at(frameTime(i)));

    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < kRounds * kTargets; ++i)
        handler.evaluate(instance, access.at(frameTime(i)));
    CALLGRIND_TOGGLE_COLLECT;
    return kRounds * kTargets;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    int operations = 0;
    if (what == "solve" && argc == 2) {
        operations = countSolve();
    } else if ((what == "evaluate" || what == "host") && argc == 3) {
        const int depth = std::atoi(argv[2]);
        if (depth < (what == "host" ? 1 : 0) || depth > kMaxDepth) {
            std::fprintf(stderr, "qm_instruction_counts: depth 0 (host: 1) to %d\n", kMaxDepth);
            return 2;
        }
        operations = what == "host" ? countHostEvaluate(depth) : countEvaluate(depth);
    } else {
        std::fprintf(stderr, "usage: qm_instruction_counts solve | evaluate DEPTH | host DEPTH\n");
        return 2;
    }
    if (operations == 0) return 1;
    std::printf("operations %d\n", operations);
    return 0;
}
