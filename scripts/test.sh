#!/usr/bin/env bash
# Installs what the build needs, builds, and runs the whole test suite headless.
#   scripts/test.sh           the suite
#   scripts/test.sh thread    the threaded parts again under ThreadSanitizer
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = thread ]; then
  "$here/scripts/build.sh" "$here/build-tsan" -DSCANLET_SANITIZE=thread
  cd "$here/build-tsan"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/tsan.supp" \
    ctest -j"$(nproc)" --output-on-failure -R '^(ReaderTest|DocumentTest|BlockReaderTest|MemoryTest|Threads|CriticalSection|RamSemaphore|MsgSemWait)\.'
else
  "$here/scripts/build.sh" "$here/build"
  cd "$here/build"
  ctest -j"$(nproc)" --output-on-failure
fi
