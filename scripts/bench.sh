#!/usr/bin/env bash
# Builds the benchmarks (the "bench" preset, a Release build) and runs them: the console table
# with the counters of each (host calls and heap allocations per operation), then a summary of
# the figures that are compared, as ratios. The results also go to build/bench/bench.json.
# Arguments are handed to the benchmark binary, e.g.
#   bash scripts/bench.sh --benchmark_filter=Evaluate --benchmark_repetitions=3
set -euo pipefail
cd "$(dirname "$0")/.."
QUELLOMARK_NO_WIN32=1 bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset bench >/dev/null
log=build/bench/build.log
if ! cmake --build --preset bench -j "$jobs" --target qm_bench quellomark_module >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
exec build/bench/bench/qm_bench --benchmark_counters_tabular=true \
    --benchmark_out=build/bench/bench.json --benchmark_out_format=json "$@"
