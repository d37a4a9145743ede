// Counters reported with the benchmarks: host service calls and heap allocations per operation.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "standin/host.h"
#include "support/allocation_counter.h"

namespace qm_bench {

// Per-operation averages over the benchmark's iterations (the counter divides by them).
inline benchmark::Counter perOperation(double total) {
    return benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

inline void reportHostCalls(benchmark::State& state, const standin::ServiceCallCounts& counts) {
    state.counters["host_calls"] = perOperation(static_cast<double>(counts.total));
}

inline void reportAllocations(benchmark::State& state, const qm_test::AllocationCounts& counts) {
    state.counters["allocs"] = perOperation(static_cast<double>(counts.all));
}

}  // namespace qm_bench
