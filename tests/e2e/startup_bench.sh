#!/usr/bin/env bash
# The start-up benchmark on a bare X server, or under a window manager when the
# third argument is "wm": one timed pair, with a file and without, gives every
# figure. Each program is closed as its close button closes it, and must end
# within 100 ms of its window going away, beyond what the bare Qt window takes
# in the same run (in one of three closes); so too while a large file is still
# being read. Then the real program, started as a user starts it, takes the keys
# without a click: F3 ends it.
set -u
bench=$1
program=$2
profile=$(mktemp -d)
xvfb="" wm=""
trap '[ -n "$wm" ] && kill $wm 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$profile"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_session "$profile" 1920x1080 "$profile"
if [ "${3:-}" = wm ]; then
  start_window_manager || { echo "the window manager did not start"; exit 1; }
fi
# Lines of text, then a hole to eight gigabytes: no room taken, and far from
# read at the close.
large=$profile/large.txt
for i in $(seq 2000); do echo "line $i of a file that is still being read"; done >"$large"
truncate -s 8G "$large"
# One timed start and close; 1 when the program outlived its window by more than
# the bound, 2 when a figure is missing or the start failed.
timed_close() {
  out=$("$bench" startup -n 1 $1 2>&1) || { echo "startup $1 failed: $out"; return 2; }
  for figure in window_ms paint_ms floor_ms ratio pair_ratio exit_ms floor_exit_ms; do
    echo "$out" | grep -qE "^$figure [0-9.]+$" || { echo "no $figure in: $out"; return 2; }
  done
  exit_ms=$(echo "$out" | sed -n 's/^exit_ms //p')
  floor_exit_ms=$(echo "$out" | sed -n 's/^floor_exit_ms //p')
  # A sanitizer build ends with checks of its own (SCANLET_SANITIZE names it).
  [ -n "${SCANLET_SANITIZE:-}" ] ||
    awk -v a="$exit_ms" -v b="$floor_exit_ms" 'BEGIN { exit !(a <= b + 100) }'
}
for file in /etc/hosts "" "$large"; do
  # A close held up by the program takes as long every time; one that a loaded
  # machine delayed (a thread not scheduled for a while) does not come again, so
  # the bound must hold in one of three closes.
  for try in 1 2 3; do
    timed_close "$file"
    result=$?
    [ "$result" -eq 2 ] && exit 1
    [ "$result" -eq 0 ] && break
    [ "$try" -eq 3 ] &&
      { echo "startup ${file:-without a file}: the program outlived its window by $exit_ms ms (the bare window by $floor_exit_ms ms) in three closes"; exit 1; }
  done
done

"$program" /etc/hosts 2>/dev/null &
pid=$!
window=$(find_window "^Scanlet - ")
[ -n "$window" ] || { echo "no main window"; kill $pid; exit 1; }
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
await has_keyboard || { echo "the main window has no keyboard focus"; kill $pid; exit 1; }
xdotool key F3
if ! await process_gone $pid; then echo "F3 did not reach the program"; kill $pid; exit 1; fi
echo "1 passed, 0 failed"
