#!/usr/bin/env bash
# The Open dialog in a real X session without a window manager: Ctrl+O shows it
# on the current directory, Escape closes it and hands the keyboard back to the
# main window, so that Ctrl+O works again; typing a name and Enter opens it.
set -u
program=$1
work=$(mktemp -d)
mkdir -p "$work/tree/sub" "$work/profile"
printf 'first\n' > "$work/tree/a.txt"
printf 'inside\n' > "$work/tree/sub/name.txt"
pid=""
xvfb=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_session "$work" 1280x1024 "$work/profile"
cd "$work/tree" || exit 1
"$program" a.txt &
pid=$!

wait_for() {  # a window whose name matches $1 becomes viewable
  for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do echo "$w"; return 0; done
    sleep 0.1
  done
  return 1
}

main=$(wait_for "^Scanlet - ") || { echo "no main window"; exit 1; }
xdotool windowfocus --sync "$main" 2>/dev/null
sleep 0.3
for round in 1 2; do
  xdotool key ctrl+o
  wait_for "^Open$" >/dev/null || { echo "Ctrl+O showed no Open dialog (round $round)"; exit 1; }
  sleep 0.3
  xdotool key Escape
  sleep 0.5
  [ "$(xdotool getwindowfocus)" = "$main" ] || { echo "the main window lost the keyboard after Escape"; exit 1; }
done
xdotool key ctrl+o
wait_for "^Open$" >/dev/null || { echo "no Open dialog"; exit 1; }
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 'sub/name.txt'
xdotool key Return
expected="Scanlet - $work/tree/sub/name.txt"
for _ in $(seq 50); do [ "$(xdotool getwindowname "$main")" = "$expected" ] && break; sleep 0.1; done
title=$(xdotool getwindowname "$main")
[ "$title" = "$expected" ] || { echo "title '$title', expected '$expected'"; exit 1; }
echo "1 passed, 0 failed"
