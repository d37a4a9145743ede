#!/usr/bin/env bash
# Builds the libFuzzer targets (the "fuzz" preset: clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer, LeakSanitizer) and runs each one for a bounded time over its seed corpus in
# fuzz/corpus/<target>/. Fails on any crash, leak, timeout or sanitizer report; the input that
# caused it is kept in build/fuzz/artifacts/.
#   FUZZ_SECONDS  seconds per target (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."
QUELLOMARK_NO_WIN32=1 bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
seconds=${FUZZ_SECONDS:-20}
targets=(scene_file instance_block panel_script)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=()
for target in "${targets[@]}"; do
    echo "-- fuzz_$target: ${seconds}s"
    mkdir -p "$work/$target"
    log="$work/$target.log"
    # New inputs go to the scratch corpus (first directory); the seeds in the tree stay as they are.
    if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
            -max_len=16384 -detect_leaks=1 -print_final_stats=1 \
            -artifact_prefix="$artifacts/$target-" "$work/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" | sed 's/^/   /' || true
    else
        echo "   FAILED; the end of its output:"
        tail -n 40 "$log" | sed 's/^/   /'
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz: failed: ${failed[*]} (reproducers in $artifacts)" >&2
    exit 1
fi
echo "fuzz: no crash, leak or sanitizer report"
