#!/usr/bin/env bash
# Configures (once) and builds into build/, or into the folder and options given:
#   scripts/build.sh [BUILD_DIR [CMAKE_OPTIONS...]]
# SCANLET_JOBS limits the parallel compile jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/CMakeCache.txt" ]; then
  # A failed configure must not leave a cache that stops the next run from configuring.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || { rm -f "$dir/CMakeCache.txt"; exit 1; }
fi
cmake --build "$dir" -j"${SCANLET_JOBS:-$(nproc)}" 2>&1 | { grep -Ew 'error|warning' || true; }
test "${PIPESTATUS[0]}" -eq 0
