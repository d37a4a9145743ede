#!/usr/bin/env bash
# Builds the benchmarks (the "bench" preset, a Release build) and runs them: the console table
# with the counters of each (host calls and heap allocations per operation), then a summary of
# the figures that are compared, as ratios, then the instructions per operation that Valgrind's
# callgrind counts for solveLimb and the evaluation at root depths 0, 1, 4 and 16. The time
# results also go to build/bench/bench.json. Arguments are handed to the benchmark binary, e.g.
#   bash scripts/bench.sh --benchmark_filter=Evaluate --benchmark_repetitions=3
# except --instructions, which runs the instruction counts alone.
set -euo pipefail
cd "$(dirname "$0")/.."
QUELLOMARK_NO_WIN32=1 bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset bench >/dev/null
log=build/bench/build.log
if ! cmake --build --preset bench -j "$jobs" --target qm_bench qm_instruction_counts quellomark_module \
        >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

instructions_only=0
args=()
for arg in "$@"; do
    if [ "$arg" = --instructions ]; then instructions_only=1; else args+=("$arg"); fi
done

if [ "$instructions_only" = 0 ]; then
    build/bench/bench/qm_bench --benchmark_counters_tabular=true \
        --benchmark_out=build/bench/bench.json --benchmark_out_format=json ${args[@]+"${args[@]}"}
fi

# Callgrind counts the instructions between the program's two collection toggles: the loop of
# operations alone. Each count divided by the operations the program reports.
out=build/bench/callgrind
mkdir -p "$out"
printf '\n== Instructions per operation (callgrind; scene services answering at once, loop included)\n'
printf '  %-36s %12s %8s\n' operation instructions target
for op in "solve" "solve-smooth" "evaluate 0" "evaluate 1" "evaluate 4" "evaluate 16" "host 1" "host 4" "host 16"; do
    name=${op// /-}
    if ! valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$name.out" \
            build/bench/bench/qm_instruction_counts $op >"$out/$name.txt" 2>"$out/$name.log"; then
        cat "$out/$name.log" >&2
        exit 1
    fi
    operations=$(sed -n 's/^operations //p' "$out/$name.txt")
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$name.out")
    case $op in
        solve) label="solveLimb with its four key writes"; target=460 ;;
        solve-smooth) label="the same, Smooth Hand-over on"; target=- ;;
        "evaluate 0") label="evaluation, root depth 0"; target=1640 ;;
        "evaluate 1") label="evaluation, root depth 1"; target=2560 ;;
        evaluate*) label="evaluation, root depth ${op#evaluate }"; target=- ;;
        *) label="through the stand-in host, depth ${op#host }"; target=- ;;
    esac
    awk -v t="$total" -v n="$operations" -v l="$label" -v g="$target" \
        'BEGIN { printf "  %-36s %12.0f %8s\n", l, t / n, g }'
done
