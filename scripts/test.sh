#!/usr/bin/env bash
# Checks the source layout, then builds and runs every test: the native suite (as root also its
# tests that change user, from a copy in a private folder), the sanitizer suite, the parallel tests
# under ThreadSanitizer, the fuzz targets for a bounded time, the Win32 suite under wine, and the
# golden runs through every build's command.
# Sets up the machine first.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/setup.sh

echo "== source layout (clang-format)"
bash scripts/check-format.sh

echo "== native suite"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== the tests that change user, from a checkout in a folder only root may search"
bash scripts/test-private-folder.sh

echo "== sanitizer suite (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0" ctest --preset asan -j "$jobs"

echo "== rigs and scene files on several threads under ThreadSanitizer (the parallel tests only)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target quellomark quellomark_module qm_cli_jobs_tests standin_lanes_test \
    standin_tasks_test qm_cli_stream_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/standin/standin_lanes_test --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/standin/standin_tasks_test --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/cli/qm_cli_jobs_tests --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/cli/qm_cli_stream_tests --gtest_brief=1 \
    --gtest_filter='*CliRunText*:*CliTaskPool*'

if [ -f scripts/fuzz.sh ]; then
    echo "== fuzz targets"
    bash scripts/fuzz.sh
fi

if [ -f scripts/test-win32.sh ]; then
    echo "== Win32 suite under wine"
    bash scripts/test-win32.sh
fi

if [ -f scripts/golden.sh ]; then
    echo "== golden runs: the same JSON from every build"
    bash scripts/golden.sh
fi
