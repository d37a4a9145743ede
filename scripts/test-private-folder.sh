#!/usr/bin/env bash
# The tests that run the command as another user (the *Permissions suites of the command's tests),
# from a copy of the checkout in a folder only root may search, as a clone in root's home folder or
# in a mktemp -d folder is: that user cannot reach the build there. Only root can run them so; for
# another user the script says so and does nothing. Builds the command's tests alone, not the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ]; then
    echo "private-folder tests: skipped, they need root"
    exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)

private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 0700 "$private"
src="$private/quellomark"
mkdir "$src"
# The tracked files as they are in the checkout, changes not yet committed included; without git,
# everything but the builds and the npm packages.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z | tar --null --ignore-failed-read -T - -cf - | tar -xf - -C "$src"
else
    tar --exclude=./build --exclude=./view/node_modules --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

cd "$src"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target qm_cli_tests
ctest --preset ci -j "$jobs" -R 'Permissions\.' --no-tests=error
