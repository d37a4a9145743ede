#!/usr/bin/env bash
# Builds the Win32 preset (the plug-in file quellomark.p, the stand-in host and the test suite as
# 32-bit Windows programs) and runs the suite: the programs under wine, the check of the plug-in
# file's exports and imports on this machine. Prints CTest's summary; fails when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine; do
    if ! command -v "$tool" >/dev/null; then
        echo "test-win32: $tool is missing (bash scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
# The whole run is bounded: each test program by its timeout, the suite by this one.
timeout 900 ctest --preset win32 -j "$jobs" --timeout 300
