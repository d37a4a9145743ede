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
# Build jobs: every core, unless QM_BENCH_BUILD_JOBS says fewer (a machine shared with other builds).
jobs=${QM_BENCH_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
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
# Evaluation is `run FILE --frames 0:LAST` less the load, as rig-frames per second, with --jobs 1 and
# --jobs N (N the cores) where the command has --jobs ("n/a" where not); the whole run is
# `run FILE --save OUT` (with --jobs N where there is --jobs; its table to /dev/null), all frames
# evaluated and saved. The evaluation writes the CSV, the cheapest of the outputs.
arms=1000
frames=1000
cli_of() {
    if [ "$1" = this ]; then echo build/bench/cli/quellomark; else echo build/bench-against/src/build/release/cli/quellomark; fi
}
# Seconds and peak KiB of a command, "SECONDS KIB", or "failed".
timed() {
    local out=$1
    shift
    if /usr/bin/time -f '%e %M' -o "$out.time" "$@" >/dev/null 2>"$out.err"; then tail -1 "$out.time"; else echo failed; fi
}
scene_files() {
    local dir=build/bench/files
    mkdir -p "$dir"
    local scene=$dir/dense_${arms}x${frames}.json
    [ -s "$scene" ] || build/bench/bench/qm_dense_scene examples/demo_arm.json "$scene" "$arms" "$frames"
    local size
    size=$(stat -c %s "$scene")
    local cores
    cores=$(nproc 2>/dev/null || echo 1)
    printf '\n== Scene files: %s, %d bytes\n' "$scene" "$size"
    printf '  %-22s %7s %9s %9s %11s %11s %13s %13s %9s %9s\n' command "load s" "load MB/s" "save MB/s" \
        "load peak/B" "save peak/B" "rig-frames/s" "rig-frames/s" "whole s" "run peak/B"
    printf '  %-22s %7s %9s %9s %11s %11s %13s %13s %9s %9s\n' "" "" "" "" "" "" "1 core" "$cores cores" "" "read"
    local label cli
    for label in this ${against:+"$against"}; do
        cli=$(cli_of "$label")
        local load save one many whole saved=0 written=0 runJobs=()
        load=$(timed "$dir/load" "$cli" run "$scene" --to 0 --json /dev/null)
        [ "$load" = failed ] && { cat "$dir/load.err" >&2; return 1; }
        rm -f "$dir/saved.json" "$dir/run.json"
        save=$(timed "$dir/save" "$cli" run "$scene" --to 0 --json /dev/null --save "$dir/saved.json")
        [ -f "$dir/saved.json" ] && saved=$(stat -c %s "$dir/saved.json")
        one=n/a
        many=n/a
        if "$cli" run --help 2>/dev/null | grep -q -- '--jobs'; then
            one=$(timed "$dir/one" "$cli" run "$scene" --frames 0:$((frames - 1)) --csv /dev/null --jobs 1)
            many=$(timed "$dir/many" "$cli" run "$scene" --frames 0:$((frames - 1)) --csv /dev/null --jobs "$cores")
            runJobs=(--jobs "$cores")
        fi
        whole=$(timed "$dir/run" "$cli" run "$scene" --save "$dir/run.json" ${runJobs[@]+"${runJobs[@]}"})
        [ -f "$dir/run.json" ] && written=$(stat -c %s "$dir/run.json")
        awk -v l="$load" -v s="$save" -v one="$one" -v many="$many" -v r="$whole" -v n="$size" -v o="$saved" \
            -v rf=$((arms * frames)) -v c="$label" 'BEGIN {
            split(l, a, " "); split(s, b, " "); split(r, w, " ");
            save = o > 0 && b[1] > a[1] ? sprintf("%9.0f", o / 1e6 / (b[1] - a[1])) : sprintf("%9s", "refused");
            savePeak = o > 0 ? sprintf("%11.2f", b[2] * 1024 / (n + o)) : sprintf("%11s", "");
            rate1 = sprintf("%13s", one); rateN = sprintf("%13s", many);
            if (one != "n/a") { split(one, e, " "); rate1 = e[1] > a[1] ? sprintf("%13.0f", rf / (e[1] - a[1])) : sprintf("%13s", "failed") }
            if (many != "n/a") { split(many, e, " "); rateN = e[1] > a[1] ? sprintf("%13.0f", rf / (e[1] - a[1])) : sprintf("%13s", "failed") }
            run = r == "failed" ? sprintf("%9s %9s", "failed", "") : sprintf("%9.2f %9.2f", w[1], w[2] * 1024 / n);
            printf "  %-22s %7.2f %9.0f %s %11.2f %s %s %s %s\n", c, a[1], n / 1e6 / a[1], save, a[2] * 1024 / n,
                savePeak, rate1, rateN, run }'
        [ "$written" -gt 0 ] || printf '  %-22s the whole run wrote no scene: %s\n' "$label" "$(tail -1 "$dir/run.err")"
    done
    build/bench/bench/qm_scene_file_speed "$scene" "$dir/saved_in_process.json" >"$dir/speed.txt"
    awk '{ v[$1] = $2 } END { printf "  %-22s %7.2f %9.0f %9.0f\n", "this, in process", v["load_seconds"],
        v["file_bytes"] / 1e6 / v["load_seconds"], v["saved_bytes"] / 1e6 / v["save_seconds"] }' "$dir/speed.txt"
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
