// The benchmark binary's entry: the usual console output, then a summary of the figures that
// the evaluation's targets compare, as ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/evaluation_calls.h"

namespace {

// Figures of one benchmark, with its time already brought to nanoseconds whatever unit it was
// reported in.
struct Figures {
    double nanoseconds = 0.0;  // CPU time per iteration: the runs are single-threaded
    // Keyed by counter name. The library hands the values over already averaged over the
    // iterations, so the summary prints them undivided.
    std::map<std::string, double> counters;
};

// Shows the library's console table as usual and keeps the time and counters of each benchmark
// under its name while the runs come in. The summary waits for Finalize, since its ratios pair
// benchmarks that finish at different moments.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the benchmark; otherwise its one run.
        for (const Run& run : runs) {
            // A run that ended in an error stores nothing, so a benchmark with no other run is
            // missing from the summary instead of showing zeros.
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            // The run name carries no aggregate suffix, so a median lands under the same key as
            // the repetitions it was taken from.
            const std::string name = run.run_name.str();
            // Once a median is held, a single run can't replace it; until then a later repetition
            // overwrites an earlier one.
            if (!median && medians_.count(name)) continue;
            if (median) medians_.insert(name);
            Figures f;
            // The adjusted time is per iteration in the run's own unit, and the multiplier is how
            // many of that unit make a second: 2.5 ms becomes 2.5 * 1e9 / 1e3 = 2500000 ns.
            f.nanoseconds = run.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [counterName, counter] : run.counters)
                f.counters[counterName] = counter.value;
            figures_[name] = f;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        printSummary();
    }

private:
    // The run named `prefix` exactly or followed by further /parts (such as /real_time).
    const Figures* find(const std::string& prefix) const {
        // The slash keeps depth:1 from matching depth:16, while EvaluateEntryNewKeys/depth:4 still
        // finds the name that ends in /iterations:200000. If several names fit, the first in map
        // order wins; if none does, the caller gets null and must test for it.
        for (const auto& [name, f] : figures_) {
            if (name == prefix || name.rfind(prefix + "/", 0) == 0) return &f;
        }
        return nullptr;
    }

    static double counter(const Figures& f, const std::string& name) {
        const auto it = f.counters.find(name);
        // A missing counter reads -1, which can't be mistaken for a measured count of zero.
        return it == f.counters.end() ? -1.0 : it->second;
    }

    void printSummary() const {
        std::printf("\n== Summary\n");
        std::printf("Evaluation of a bound rig through the plug-in's entry (keys exist):\n");
        std::printf("  %-6s %10s %11s %14s %14s %16s\n", "depth", "ns/eval", "host calls", "14+6*depth",
                    "plugin allocs", "allocs (+host)");
        const int depths[] = {1, 4, 16, 64};
        // A depth without a result stays 0, which switches off the slope line below.
        double ns[4] = {};
        for (int k = 0; k < 4; ++k) {
            const Figures* f = find("EvaluateEntry/depth:" + std::to_string(depths[k]));
            if (f == nullptr) continue;
            ns[k] = f->nanoseconds;
            std::printf("  %-6d %10.0f %11.1f %14llu %14.2f %16.2f\n", depths[k], f->nanoseconds,
                        counter(*f, "host_calls"),
                        static_cast<unsigned long long>(qm_test::boundEvaluationCalls(depths[k]).total()),
                        counter(*f, "plugin_allocs"), counter(*f, "allocs"));
        }
        if (ns[0] > 0 && ns[1] > 0 && ns[2] > 0 && ns[3] > 0) {
            // Slopes between neighbouring depths: the divisors are 4-1, 16-4 and 64-16. With 1000,
            // 1300 and 2500 ns, a is 300/3 = 100 and b is 1200/12 = 100, a ratio of 1.00.
            const double a = (ns[1] - ns[0]) / 3.0;
            const double b = (ns[2] - ns[1]) / 12.0;
            const double c = (ns[3] - ns[2]) / 48.0;
            std::printf(
                "  cost per ancestor: %.0f ns (1->4), %.0f ns (4->16), %.0f ns (16->64); "
                "ratios %.2f and %.2f (1.00 is linear)\n",
                a, b, c, b / a, c / a);
        }
        if (const Figures* first = find("EvaluateEntryNewKeys/depth:4")) {
            if (const Figures* replay = find("EvaluateEntry/depth:4")) {
                std::printf("  first play (creates the keys), depth 4: %.0f ns, %.2fx the replay\n", first->nanoseconds,
                            first->nanoseconds / replay->nanoseconds);
            }
        }
        double own[4] = {};
        for (int k = 0; k < 4; ++k) {
            if (const Figures* f = find("PluginOnlyEvaluate/depth:" + std::to_string(depths[k])))
                own[k] = f->nanoseconds;
        }
        if (own[0] > 0 && own[1] > 0 && own[2] > 0 && own[3] > 0) {
            std::printf(
                "  the plug-in's own share (services answering from a table): %.0f, %.0f, %.0f, %.0f ns "
                "at depths 1, 4, 16, 64;\n    per ancestor %.0f ns (1->4), %.0f ns (4->16), %.0f ns (16->64)\n",
                own[0], own[1], own[2], own[3], (own[1] - own[0]) / 3.0, (own[2] - own[1]) / 12.0,
                (own[3] - own[2]) / 48.0);
        }
        // Depth 64 is left out because HostEvaluate is registered for 1, 4 and 16 only.
        for (const int depth : {1, 4, 16}) {
            const Figures* host = find("HostEvaluate/depth:" + std::to_string(depth));
            const Figures* entry = find("EvaluateEntry/depth:" + std::to_string(depth));
            if (host && entry) {
                std::printf("  Host::evaluate, depth %d: %.0f ns (%.2fx the entry alone), %.1f allocs\n", depth,
                            host->nanoseconds, host->nanoseconds / entry->nanoseconds, counter(*host, "allocs"));
            }
        }

        const Figures* few = find("EvaluateEntryWithKeys/keys:100");
        const Figures* many = find("EvaluateEntryWithKeys/keys:100000");
        if (few && many) {
            std::printf("Envelopes holding 100000 keys against 100 keys: %.0f ns / %.0f ns = %.2fx (target <= 1.5x)\n",
                        many->nanoseconds, few->nanoseconds, many->nanoseconds / few->nanoseconds);
        }

        std::printf("Parts (ns per call, host calls, allocs):\n");
        for (const char* name : {"SolveLimb", "BindBoundRig", "ToEuler", "Invert", "Multiply"}) {
            if (const Figures* f = find(name)) {
                // The matrix parts report no host calls, so the column shows 0.0 for them rather
                // than the -1 of a missing counter.
                std::printf("  %-13s %8.1f %6.1f %6.2f\n", name, f->nanoseconds,
                            f->counters.count("host_calls") ? counter(*f, "host_calls") : 0.0, counter(*f, "allocs"));
            }
        }

        std::printf("Scene runs through Host::evaluate (depth 4), time per rig and frame:\n");
        const Figures* base = find("SceneRun/rigs:100/frames:100");
        for (const char* size :
             {"rigs:100/frames:100", "rigs:1000/frames:100", "rigs:100/frames:1000", "rigs:1000/frames:1000"}) {
            const Figures* f = find(std::string("SceneRun/") + size);
            if (f == nullptr) continue;
            // The counter is taken as seconds, hence the 1e9. Divided by the 100x100 figure below,
            // it shows whether the cost per rig and frame grows with the scene; 1.00x means it
            // doesn't.
            const double each = counter(*f, "per_rig_frame") * 1e9;
            std::printf("  %-22s %10.1f ms total %8.0f ns per rig-frame", size, f->nanoseconds / 1e6, each);
            if (base) std::printf("  %.2fx of 100x100", each / (counter(*base, "per_rig_frame") * 1e9));
            std::printf("\n");
        }
        for (const char* frames : {"frames:100", "frames:1000"}) {
            const Figures* f = find(std::string("SceneRunSideBySide/") + frames);
            if (f == nullptr) continue;
            // Adding 7 steps past "frames:" and leaves just the number.
            std::printf("  1000 rigs against 100, run side by side over %s: %.2fx\n", frames + 7,
                        counter(*f, "ratio_1000_to_100"));
        }
    }

    std::map<std::string, Figures> figures_;
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the library's own flags out of argv, so whatever is left is unknown and
    // ends the program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
