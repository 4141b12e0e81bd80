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

main=$(find_drawn_window "^Scanlet - ")
[ -n "$main" ] || { echo "no main window"; exit 1; }
xdotool windowfocus --sync "$main" 2>/dev/null
dialog_shown() { [ -n "$(shown_windows '^Open$' '')" ]; }
dialog_gone() { ! dialog_shown; }
dialog_has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(shown_windows '^Open$' '' | head -1)" ]; }
main_has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ]; }
for round in 1 2; do
  xdotool key ctrl+o
  await dialog_shown || { echo "Ctrl+O showed no Open dialog (round $round)"; exit 1; }
  await dialog_has_keyboard || { echo "the Open dialog has no keyboard (round $round)"; exit 1; }
  xdotool key Escape
  await dialog_gone || { echo "Escape did not close the Open dialog (round $round)"; exit 1; }
  await main_has_keyboard || { echo "the main window lost the keyboard after Escape"; exit 1; }
done
xdotool key ctrl+o
await dialog_shown || { echo "no Open dialog"; exit 1; }
await dialog_has_keyboard || { echo "the Open dialog has no keyboard"; exit 1; }
xdotool key ctrl+a
xdotool type --delay 20 'sub/name.txt'
xdotool key Return
expected="Scanlet - $work/tree/sub/name.txt"
titled() { [ "$(xdotool getwindowname "$main")" = "$expected" ]; }
await titled || { echo "title '$(xdotool getwindowname "$main")', expected '$expected'"; exit 1; }
echo "1 passed, 0 failed"
