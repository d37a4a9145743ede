#!/usr/bin/env bash
# Sets up the machine, builds the plug-in and the quellomark command, and runs the demonstration.
set -euo pipefail
cd "$(dirname "$0")/.."
QUELLOMARK_NO_WIN32=1 bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target quellomark quellomark_module
# The command makes no folder above its output folder.
mkdir -p out
exec build/default/cli/quellomark demo --out out/demo "$@"
