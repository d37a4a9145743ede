#!/usr/bin/env bash
# Builds the benchmarks (the "bench" preset, a Release build) and runs them: the console table
# with the counters of each (host calls and heap allocations per operation), then a summary of
# the figures that are compared, as ratios, then the instructions per operation that Valgrind's
# callgrind counts for solveLimb and the evaluation at root depths 0, 1, 4 and 16. The time
# results also go to build/bench/bench.json. Arguments are handed to the benchmark binary, e.g.
#   bash scripts/bench.sh --benchmark_filter=Evaluate --benchmark_repetitions=3
# except --instructions, which runs the instruction counts alone, and --files, which runs the
# scene-file figures alone. --against REV (e.g. --against main) builds the command of that
# revision in build/bench-against/ and puts its scene-file figures beside this build's.
set -euo pipefail
cd "$(dirname "$0")/.."
QUELLOMARK_NO_WIN32=1 bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset bench >/dev/null
log=build/bench/build.log
if ! cmake --build --preset bench -j "$jobs" --target qm_bench qm_instruction_counts quellomark_module \
        quellomark qm_dense_scene qm_scene_file_speed \
        >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi

instructions_only=0
files_only=0
against=""
args=()
while [ $# -gt 0 ]; do
    case $1 in
        --instructions) instructions_only=1 ;;
        --files) files_only=1 ;;
        --against) against=$2; shift ;;
        *) args+=("$1") ;;
    esac
    shift
done

# Scene files: 1,000 demonstration arms whose controllers are keyed at every one of 1,000 frames.
# Load is `run FILE --to 0` (reading, the instances' binding and one frame), save the same with
# --save less the load; peak memory is the whole command's (/usr/bin/time), per byte of the file
# it read (load) or of both files (save). "in process" is the reading and writing alone.
scene_files() {
    local dir=build/bench/files
    mkdir -p "$dir"
    local scene=$dir/dense_1000x1000.json
    [ -s "$scene" ] || build/bench/bench/qm_dense_scene examples/demo_arm.json "$scene" 1000 1000
    local size
    size=$(stat -c %s "$scene")
    printf '\n== Scene files: %s, %d bytes\n' "$scene" "$size"
    printf '  %-34s %9s %9s %11s %11s %9s\n' command "load s" "load MB/s" "save MB/s" "load peak/B" "save peak/B"
    local label cli
    for label in this ${against:+"$against"}; do
        if [ "$label" = this ]; then cli=build/bench/cli/quellomark; else cli=build/bench-against/src/build/release/cli/quellomark; fi
        /usr/bin/time -f '%e %M' -o "$dir/load.time" "$cli" run "$scene" --to 0 --json /dev/null >/dev/null 2>"$dir/load.err" ||
            { cat "$dir/load.err" >&2; return 1; }
        rm -f "$dir/saved.json"
        /usr/bin/time -f '%e %M' -o "$dir/save.time" "$cli" run "$scene" --to 0 --json /dev/null --save "$dir/saved.json" \
            >/dev/null 2>"$dir/save.err" || true
        local saved=0
        [ -f "$dir/saved.json" ] && saved=$(stat -c %s "$dir/saved.json")
        awk -v l="$(tail -1 "$dir/load.time")" -v s="$(tail -1 "$dir/save.time")" -v n="$size" -v o="$saved" -v c="$label" 'BEGIN {
            split(l, a, " "); split(s, b, " ");
            save = o > 0 && b[1] > a[1] ? sprintf("%11.0f", o / 1e6 / (b[1] - a[1])) : sprintf("%11s", "refused");
            printf "  %-34s %9.2f %9.0f %s %11.2f %9.2f\n", c, a[1], n / 1e6 / a[1], save, a[2] * 1024 / n,
                (o > 0 ? b[2] * 1024 / (n + o) : 0) }'
    done
    build/bench/bench/qm_scene_file_speed "$scene" "$dir/saved_in_process.json" >"$dir/speed.txt"
    awk '{ v[$1] = $2 } END { printf "  %-34s %9.2f %9.0f %11.0f\n", "this, in process", v["load_seconds"],
        v["file_bytes"] / 1e6 / v["load_seconds"], v["saved_bytes"] / 1e6 / v["save_seconds"] }' "$dir/speed.txt"
    # The whole run, every frame evaluated and saved.
    for label in this ${against:+"$against"}; do
        if [ "$label" = this ]; then cli=build/bench/cli/quellomark; else cli=build/bench-against/src/build/release/cli/quellomark; fi
        rm -f "$dir/run.json"
        /usr/bin/time -f '%e %M' -o "$dir/run.time" "$cli" run "$scene" --json /dev/null --save "$dir/run.json" \
            >/dev/null 2>"$dir/run.err" || true
        local out=0
        [ -f "$dir/run.json" ] && out=$(stat -c %s "$dir/run.json")
        awk -v r="$(tail -1 "$dir/run.time")" -v n="$size" -v o="$out" -v c="$label" 'BEGIN { split(r, a, " ");
            printf "  %-34s whole run --save: %.2f s, peak %.2f per byte read, %s\n", c, a[1], a[2] * 1024 / n,
                (o > 0 ? sprintf("%.2f per byte written", a[2] * 1024 / o) : "refused") }'
    done
}

if [ -n "$against" ]; then
    src=build/bench-against/src
    rev=$(git rev-parse "$against")
    if [ "$(cat build/bench-against/rev 2>/dev/null)" != "$rev" ]; then
        rm -rf "$src"
        mkdir -p "$src"
        git archive "$rev" | tar -x -C "$src"
    fi
    (cd "$src" && cmake --preset release >/dev/null &&
        cmake --build --preset release -j "$jobs" --target quellomark quellomark_module >../build.log 2>&1) ||
        { cat build/bench-against/build.log >&2; exit 1; }
    echo "$rev" >build/bench-against/rev
fi

if [ "$files_only" = 1 ]; then
    scene_files
    exit 0
fi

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

[ "$instructions_only" = 1 ] || scene_files
