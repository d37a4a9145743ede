#!/usr/bin/env bash
# The golden runs: the demonstration arm, the examples and a few hundred random arms, run through
# the command of every build, whose run JSON must be the same bytes as the native GCC build's:
#
#   ci       native GCC, -O2 (the reference; it also builds the golden tools)
#   release  native GCC Release (-O3)
#   clang    native clang Release
#   asan     the sanitizer build
#   win32    quellomark.exe under wine
#
# The only numbers allowed to differ are the ones listed in tests/golden/known_differences.txt,
# exactly as listed (see docs/architecture.md, "One answer from every build"). Builds only what
# the comparison needs in the builds that the test command does not make anyway.
#
#   bash scripts/golden.sh            # build, run and compare
#   bash scripts/golden.sh --list     # the same, and print the differences found in the list's form
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
list_only=false
[ "${1:-}" = "--list" ] && list_only=true

builds="ci release clang asan win32"
known=tests/golden/known_differences.txt

for preset in $builds; do
    echo "== golden runs: building the command ($preset)"
    cmake --preset "$preset" >/dev/null
    targets="quellomark"
    [ "$preset" = ci ] && targets="quellomark qm_golden_rigs qm_golden_compare"
    # shellcheck disable=SC2086
    cmake --build --preset "$preset" -j "$jobs" --target $targets
done

out=build/golden
rm -rf "$out"
mkdir -p "$out/scenes"
build/ci/golden/qm_golden_rigs "$out/scenes"
cp examples/*.json "$out/scenes/"

command_of() {
    case "$1" in
        win32) echo "build/win32/wine-run.sh build/win32/cli/quellomark.exe" ;;
        *) echo "build/$1/cli/quellomark" ;;
    esac
}

# One run: the JSON, or the exit status of a run that fails (a scene without the handler fails
# alike in every build).
run_scene() {
    local build=$1 scene=$2 name
    name=$(basename "$scene" .json)
    mkdir -p "$out/$build"
    local status attempt
    for attempt in 1 2; do
        status=0
        # shellcheck disable=SC2046
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 $(command_of "$build") run "$scene" \
            --json "$out/$build/$name.json" 2>"$out/$build/$name.stderr" || status=$?
        # A wine server that is shutting down as the program starts fails the start, not the
        # program: once more.
        grep -q '^wine client error' "$out/$build/$name.stderr" || break
        echo "golden: $build: wine failed to start for $name.json; again" >&2
    done
    echo "$status" >"$out/$build/$name.status"
}

found="$out/differences.txt"
: >"$found"
failed=false
for build in $builds; do
    echo "== golden runs: running the scenes ($build)"
    for scene in "$out"/scenes/*.json; do
        run_scene "$build" "$scene"
    done
    [ "$build" = ci ] && continue
    for scene in "$out"/scenes/*.json; do
        name=$(basename "$scene" .json)
        reference="$out/ci/$name"
        candidate="$out/$build/$name"
        if ! cmp -s "$reference.status" "$candidate.status"; then
            echo "golden: $build: $name.json exits $(cat "$candidate.status"), the reference $(cat "$reference.status")" >&2
            failed=true
            continue
        fi
        [ -f "$reference.json" ] || continue
        cmp -s "$reference.json" "$candidate.json" && continue
        status=0
        build/ci/golden/qm_golden_compare "$reference.json" "$candidate.json" >"$candidate.diff" || status=$?
        if [ "$status" -ne 1 ]; then
            echo "golden: $build: $name.json differs from the reference in more than numbers" >&2
            failed=true
            continue
        fi
        sed "s|^|$build $name.json |" "$candidate.diff" >>"$found"
    done
done

# A rigger's run to standard output: the same bytes from every build, also on Windows, whose C
# library would otherwise write "\r\n" for each "\n".
echo "== golden runs: the demonstration arm's JSON on standard output"
for build in $builds; do
    # shellcheck disable=SC2046
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 $(command_of "$build") run examples/demo_arm.json \
        --json - >"$out/$build/demo_arm.stdout"
    if ! cmp -s "$out/ci/demo_arm.stdout" "$out/$build/demo_arm.stdout"; then
        echo "golden: $build: run examples/demo_arm.json --json - writes other bytes than the native command" >&2
        failed=true
    fi
done

if $list_only; then
    cat "$found"
fi
if ! diff -u <(grep -v '^#' "$known" | grep -v '^$' || true) "$found" >"$out/unexpected.diff"; then
    echo "golden: the differences between the builds are not the known ones ($known):" >&2
    cat "$out/unexpected.diff" >&2
    failed=true
fi
if $failed; then
    echo "golden: FAILED (the runs are in $out)" >&2
    exit 1
fi
runs=$(ls "$out"/scenes/*.json | wc -l)
echo "golden: $runs scenes, the same JSON from every build but the $(wc -l <"$found") known differences"
