#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the viewer: scripts/run.sh [FILE]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
"$here/scripts/build.sh" "$here/build"
exec "$here/build/scanlet" "$@"
