#!/usr/bin/env bash
# Configures (once) and builds into build/, or into the folder and options given:
#   scripts/build.sh [BUILD_DIR [CMAKE_OPTIONS...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" 2>&1 | { grep -E 'error|warning' || true; }
test "${PIPESTATUS[0]}" -eq 0
