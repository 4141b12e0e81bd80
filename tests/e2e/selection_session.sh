#!/usr/bin/env bash
# Selecting and copying in the real program under X11, as a user does: a drag
# over a line, Mark mode with Shift+Down twice, Select All on a file larger than
# the clipboard's limit; each time Ctrl+Insert, and another program reads the
# clipboard (and the primary selection) with xclip.
set -u
program=$1
work=$(mktemp -d)
# No start-up logo: the session starts with the main window (logo_session.sh
# covers the logo).
mkdir -p "$work/Scanlet" && printf '[PM_ControlPanel]\nLogoDisplayTime=0\n' > "$work/Scanlet/profile.ini"
pid=""
xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_session "$work" 1280x1024 "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts the program on a file and waits for its main window (pid, window).
start() {
  "$program" "$1" &
  pid=$!
  window=$(find_window "^Scanlet - ")
  [ -n "$window" ] || { echo "no main window for $1"; exit 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null
  sleep 0.5
}

for i in $(seq 1 30); do printf 'line %02d: some text\tand a tab\n' "$i"; done > "$work/small.txt"
start "$work/small.txt"
eval "$(xdotool getwindowgeometry --shell "$window")"

# A drag along the first row, from its left edge to beyond its end. The first
# row begins below the menu bar, within 40 pixels of the window's top.
row=$((Y + 30))
xdotool mousemove $((X + 1)) $row mousedown 1
sleep 0.2
xdotool mousemove $((X + 300)) $row
sleep 0.1
xdotool mousemove $((X + WIDTH - 40)) $row
sleep 0.2
xdotool mouseup 1
sleep 0.3
expected=$(printf 'line 01: some text\tand a tab')
[ "$(xclip -o -selection primary 2>/dev/null)" = "$expected" ] || fail "primary selection after a drag"
xdotool key ctrl+Insert
sleep 0.3
[ "$(xclip -o -selection clipboard | od -c)" = "$(printf '%s\n' "$expected" | od -c)" ] ||
  fail "clipboard after a drag and Ctrl+Insert: $(xclip -o -selection clipboard | od -c | head -3)"

# Mark mode: the cursor starts at the left end of the top row.
xdotool key alt+e
sleep 0.3
xdotool key m
sleep 0.3
xdotool keydown shift key Down key Down keyup shift
sleep 0.3
xdotool key ctrl+Insert
sleep 0.3
[ "$(xclip -o -selection clipboard)" = "$(head -2 "$work/small.txt")" ] ||
  fail "Mark mode, Shift+Down twice: '$(xclip -o -selection clipboard)'"
kill $pid
wait $pid 2>/dev/null

# Select All and Copy on a file far larger than the limit: the message at once,
# then the first whole lines below 64K.
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "%08d the same log line, again and again\n", i }' > "$work/big.log"
start "$work/big.log"
xdotool key --window "$window" alt+e
sleep 0.3
xdotool key s
sleep 0.3
xdotool key ctrl+Insert
box=""
for _ in $(seq 30); do
  box=$(xdotool search --onlyvisible --name "^Scanlet$" 2>/dev/null | head -1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no limit message after Select All and Copy"
xdotool key Return
sleep 0.5
# The whole lines that stay below 65,535 bytes with CR LF and the final zero.
fit=$((65534 / ($(head -1 "$work/big.log" | wc -c) + 1)))
[ "$(xclip -o -selection clipboard)" = "$(head -$fit "$work/big.log")" ] ||
  fail "Select All on a large file: $(xclip -o -selection clipboard | wc -l) lines"
kill $pid
wait $pid 2>/dev/null
pid=""
[ $failures -eq 0 ] || exit 1
echo "3 passed, 0 failed"
