// Instructions per operation, counted by Valgrind's callgrind: `solveLimb` with its four key
// writes, and the whole evaluation of a bound rig through the plug-in file's evaluate entry at a
// root depth, both against scene services that answer at once from tables. Collection is on only
// around the loop of operations (loop included), so setting the scene up costs nothing.
//
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=OUT \
//       qm_instruction_counts solve | solve-smooth | evaluate DEPTH | host DEPTH
//
// "solve-smooth" is solveLimb with the instance's Smooth Hand-over on.
//
// "host" is the same evaluation through the stand-in host's own scene services, over an animated
// rig whose output keys exist (a scene played again): less "evaluate", what is left is the
// host's answering.
//
// scripts/bench.sh runs it for solveLimb and depths 0, 1, 4 and 16 and divides the instructions
// callgrind reports by the operations this program prints.
#include <valgrind/callgrind.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "math/vector_ops.h"
#include "record/solver_instance.h"
#include "solver/solve_limb.h"
#include "standin/handles.h"
#include "standin/host.h"
#include "support/arm_rig.h"
#include "support/plugin_handler.h"
#include "support/plugin_host.h"
#include "support/scene_access.h"
#include "support/table_host.h"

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

constexpr qm_test::Triple kRootPosition = {0.25, 1.5, -0.5};

// The tables for an evaluation of a rig bound by the stand-in host: its root with `depth`
// ancestors above it, each turned and moved alike, and its controller, whose world position the
// loop sets for each operation.
void tableRig(HostItem root, HostItem controller, HostEnvelope stretch, int depth) {
    qm_test::resetTableScene();
    HostItem parent = nullptr;
    for (int level = 0; level < depth; ++level) {
        parent = qm_test::addItem(parent);
        qm_test::setParam(parent, HOST_PARAM_ROTATION, {0.3, 0.1, 0.0});
        qm_test::setParam(parent, HOST_PARAM_POSITION, {0.0, 1.0, 0.5});
        qm_test::setParam(parent, HOST_PARAM_SCALING, {1.0, 1.0, 1.0});
    }
    qm_test::addForeignItem(root, parent);
    qm_test::addForeignItem(controller);
    qm_test::setParam(root, HOST_PARAM_WORLD_POSITION, kRootPosition);
    qm_test::TableScene& tables = qm_test::tableScene();
    tables.stretch = stretch;
    tables.stretchValue = 1.0;  // "IKFKBlend" answers 0
    tables.keyedRotation = {0.1, -0.05, 0.2};
}

// Where the controller is for the target: the target seen from the root.
void placeController(qm_test::TableItem& controller, const qm::Vec3d& target) {
    controller.params[HOST_PARAM_WORLD_POSITION] = {kRootPosition[0] + target.x, kRootPosition[1] + target.y,
                                                    kRootPosition[2] + target.z};
}

int countSolve(bool smoothHandover) {
    qm_test::resetTableScene();
    qm_test::TableScene& tables = qm_test::tableScene();
    tables.stretch = qm_test::tableEnvelope(4);
    tables.stretchValue = 1.0;
    qm::SolverInstance instance;
    instance.boneLengths = {3.0, 2.5};
    instance.angleEnvelopes = {qm_test::tableEnvelope(0), qm_test::tableEnvelope(1), nullptr};
    instance.offsetEnvelopes = {nullptr, qm_test::tableEnvelope(2), qm_test::tableEnvelope(3)};
    instance.stretchEnvelope = tables.stretch;
    instance.smoothHandover = smoothHandover;
    const std::vector<qm::Vec3d> targets = makeTargets(5.5);
    const HostChannelInfo* channels = qm_test::tableChannels(qm_test::TableMode::plain);
    const HostEnvelopeFuncs* envelopes = qm_test::tableEnvelopes(qm_test::TableMode::plain);

    CALLGRIND_TOGGLE_COLLECT;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kTargets; ++i) {
            qm::solveLimb(channels, envelopes, instance, 1.0, targets[i]);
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
    const HostInstance instance = qm_test::pluginInstance(host, qm_test::applyHandler(host, rig.root, error));
    const standin::EnvelopeId stretch = qm_test::solverEnvelope(host.scene(), rig.root, "Stretch");
    if (instance == nullptr || stretch == standin::kNone) {
        std::fprintf(stderr, "qm_instruction_counts: the rig was not bound %s\n", error.c_str());
        return 0;
    }
    qm_test::PluginHandler handler;
    if (!handler.openBuilt(error, qm_test::tableLookup(qm_test::TableMode::plain))) {
        std::fprintf(stderr, "qm_instruction_counts: %s\n", error.c_str());
        return 0;
    }
    const HostItem root = standin::toHostItem(rig.root);
    const HostItem controller = standin::toHostItem(rig.controller);
    tableRig(root, controller, standin::toHostEnvelope(stretch), depth);
    qm_test::TableItem& controllerEntry = *qm_test::tableItem(controller);
    const std::vector<qm::Vec3d> targets =
        makeTargets(host.scene().restLength(rig.upper) + host.scene().restLength(rig.middle));
    const HostMotionAccess access = qm_test::tableAccess(root, 1.0);

    CALLGRIND_TOGGLE_COLLECT;
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kTargets; ++i) {
            placeController(controllerEntry, targets[i]);
            handler.evaluate(instance, access);
        }
    }
    CALLGRIND_TOGGLE_COLLECT;
    return kRounds * kTargets;
}

int countHostEvaluate(int depth) {
    standin::Host host;
    const qm_test::ArmRig rig = qm_test::buildArm(host.scene(), qm_test::chainLayout(depth));
    constexpr int kLastFrame = 1000;
    qm_test::animateArm(host.scene(), rig, kLastFrame);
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
    auto frameTime = [&host](int i) { return static_cast<double>(i % kLastFrame) / host.scene().fps(); };
    // One play creates the keys; the counted ones play the scene again.
    for (int i = 0; i < kLastFrame; ++i)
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
    if ((what == "solve" || what == "solve-smooth") && argc == 2) {
        operations = countSolve(what == "solve-smooth");
    } else if ((what == "evaluate" || what == "host") && argc == 3) {
        const int depth = std::atoi(argv[2]);
        if (depth < (what == "host" ? 1 : 0) || depth > kMaxDepth) {
            std::fprintf(stderr, "qm_instruction_counts: depth 0 (host: 1) to %d\n", kMaxDepth);
            return 2;
        }
        operations = what == "host" ? countHostEvaluate(depth) : countEvaluate(depth);
    } else {
        std::fprintf(stderr, "usage: qm_instruction_counts solve | solve-smooth | evaluate DEPTH | host DEPTH\n");
        return 2;
    }
    if (operations == 0) return 1;
    std::printf("operations %d\n", operations);
    return 0;
}
