#!/usr/bin/env bash
# Installs what the build needs, builds, and runs the whole test suite headless.
#   scripts/test.sh                the suite
#   scripts/test.sh thread         the threaded parts again under ThreadSanitizer
#   scripts/test.sh address        the suite under AddressSanitizer and
#                                  UndefinedBehaviorSanitizer, leaks checked at exit
#   scripts/test.sh fuzz [SECONDS] every fuzz target for a few seconds (3) from its
#                                  checked-in corpus, so that a regression shows
#   scripts/test.sh scalar         the suite built without vector instructions
#                                  (SCANLET_VECTOR=OFF), as other processors build it
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
case "${1:-}" in
  thread)
    # Only the test programs that hold the threaded parts are built here.
    dir="$here/build-tsan"
    if [ ! -f "$dir/CMakeCache.txt" ]; then
      cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCANLET_SANITIZE=thread \
        >/dev/null || { rm -f "$dir/CMakeCache.txt"; exit 1; }
    fi
    cmake --build "$dir" --target test_document test_platform test_print -j"${SCANLET_JOBS:-$(nproc)}" 2>&1 |
      { grep -Ew 'error|warning' || true; }
    test "${PIPESTATUS[0]}" -eq 0
    cd "$dir"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tests/tsan.supp" \
      ctest -j"$(nproc)" --output-on-failure -R '^(ReaderTest|FollowTest|NotifyAndPoll/FileWatchTest|CompressedTest|DocumentTest|BlockReaderTest|SearchTest|PatternSearchTest|PrintJobTest|MemoryTest|Threads|CriticalSection|RamSemaphore|MsgSemWait)\.'
    ;;
  address)
    "$here/scripts/build.sh" "$here/build-asan" -DSCANLET_SANITIZE=address
    cd "$here/build-asan"
    # Only the desktop's own libraries are suppressed (tests/lsan.supp).
    ASAN_OPTIONS="detect_leaks=1" \
      LSAN_OPTIONS="suppressions=$here/tests/lsan.supp print_suppressions=0" \
      UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
      ctest -j"$(nproc)" --output-on-failure
    ;;
  fuzz)
    "$here/scripts/fuzz.sh" all "${2:-3}"
    ;;
  scalar)
    "$here/scripts/build.sh" "$here/build-scalar" -DSCANLET_VECTOR=OFF
    cd "$here/build-scalar"
    ctest -j"$(nproc)" --output-on-failure
    ;;
  *)
    "$here/scripts/build.sh" "$here/build"
    cd "$here/build"
    ctest -j"$(nproc)" --output-on-failure
    ;;
esac
