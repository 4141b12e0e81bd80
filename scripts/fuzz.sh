#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer, into build-fuzz/, and runs them:
#   scripts/fuzz.sh [TARGET|all] [SECONDS]      (default: all, 60 seconds each)
# Each target starts from its checked-in corpus, tests/fuzz/corpus/TARGET; what it
# finds goes to build-fuzz/corpus/TARGET, never into the checked-in one. A crash
# leaves its input in build-fuzz/crashes/ and makes the script fail. The last
# line per target gives its executions.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
target=${1:-all}
seconds=${2:-60}
dir="$here/build-fuzz"
"$here/scripts/deps.sh"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSCANLET_SANITIZE=address -DSCANLET_FUZZ=ON >/dev/null || { rm -f "$dir/CMakeCache.txt"; exit 1; }
fi
cmake --build "$dir" --target fuzz_all -j"${SCANLET_JOBS:-$(nproc)}" 2>&1 | { grep -Ew 'error|warning' || true; }
test "${PIPESTATUS[0]}" -eq 0

targets=()
for source in "$here"/tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  if [ "$target" = all ] || [ "$target" = "$name" ]; then targets+=("$name"); fi
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target named $target" >&2; exit 2; }

mkdir -p "$dir/crashes"
failed=0
for name in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$name"
  log="$dir/fuzz-$name.log"
  # The fuzzers make their own files under /tmp and never touch the user's profile.
  XDG_CONFIG_HOME="$dir/config" QT_QPA_PLATFORM=offscreen \
    "$dir/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/$name-" "$dir/corpus/$name" "$here/tests/fuzz/corpus/$name" \
    >"$log" 2>&1 &
  pid=$!
  status=0
  wait $pid || status=$?
  # The scratch files a target names after its process.
  rm -rf /tmp/scanlet-fuzz-*-"$pid" /dev/shm/scanlet-fuzz-*-"$pid".*
  if [ $status -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $name: ${seconds} s, ${runs:-?} executions, no crash"
  else
    failed=1
    tail -40 "$log"
    echo "fuzz $name: FAILED (input in $dir/crashes/, log in $log)"
  fi
done
exit $failed
