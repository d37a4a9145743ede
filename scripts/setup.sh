#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quellomark need, and the npm packages
# of view/ (three.js for the page of `quellomark view`, puppeteer-core for its browser tests).
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

native=(cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
        googletest libgtest-dev libgmock-dev libbenchmark-dev
        nlohmann-json3-dev libsimdjson-dev libcli11-dev libcairo2-dev libpng-dev libeigen3-dev
        libassimp-dev libtinygltf-dev assimp-testmodels
        fonts-dejavu-core fonts-unifont file valgrind)
win32=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32)
# Headless Chromium for the tests of the page that `quellomark view` writes.
browser=(chromium)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

want=("${native[@]}" "${browser[@]}")
[ "${QUELLOMARK_NO_WIN32:-0}" = 1 ] || want+=("${win32[@]}")
todo=$(missing "${want[@]}")
# Node and npm may come from elsewhere than Debian; any that run will do.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  todo="$todo nodejs npm"
fi

if [ -n "${todo// /}" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: missing packages: $todo (run this script as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [[ " $todo " == *" wine32 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $todo >/dev/null
fi

# The page's renderer and the browser tests' driver, pinned by view/package-lock.json; installed
# again only when the lock file changed.
view="$(dirname "$0")/../view"
if ! cmp -s "$view/package-lock.json" "$view/node_modules/.quellomark-lock" 2>/dev/null; then
  (cd "$view" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  cp "$view/package-lock.json" "$view/node_modules/.quellomark-lock"
fi
