#!/usr/bin/env bash
# Selecting and copying in the real program under X11, as a user does: a drag
# over a line, Mark mode with Shift+Down twice, Select All on a file larger than
# the clipboard's limit; each time Ctrl+Insert, and another program reads the
# clipboard (and the primary selection) with xclip.
set -u
program=$1
work=$(mktemp -d)
pid=""
xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
profile_without_logo "$work"
start_session "$work" 1280x1024 "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts the program on a file and waits for its main window (pid, window).
start() {
  "$program" "$1" &
  pid=$!
  window=$(find_drawn_window "^Scanlet - ")
  [ -n "$window" ] || { echo "no main window for $1"; exit 1; }
  # The program takes the keyboard itself once its window is up; keys sent
  # before would go elsewhere.
  await focus_is "$window" || { echo "the main window for $1 has not the keyboard"; exit 1; }
}

# The selection's text is $2 (a line end at its end not counted), or its bytes
# those of the file $2.
selection_text_is() { [ "$(xclip -o -selection "$1" 2>/dev/null)" = "$2" ]; }
selection_bytes_are() { xclip -o -selection "$1" 2>/dev/null | cmp -s - "$2"; }

for i in $(seq 1 30); do printf 'line %02d: some text\tand a tab\n' "$i"; done > "$work/small.txt"
start "$work/small.txt"
eval "$(xdotool getwindowgeometry --shell "$window")"

# A drag along the first row, from its left edge to beyond its end. The first
# row begins below the menu bar, within 40 pixels of the window's top.
row=$((Y + 30))
xdotool mousemove $((X + 1)) $row mousedown 1
xdotool mousemove $((X + 300)) $row
xdotool mousemove $((X + WIDTH - 40)) $row
xdotool mouseup 1
expected=$(printf 'line 01: some text\tand a tab')
await selection_text_is primary "$expected" || fail "primary selection after a drag: '$(xclip -o -selection primary 2>/dev/null)'"
# The drag stayed within the line: its text and no line end, as an editor copies it.
printf '%s' "$expected" > "$work/expected"
xdotool key ctrl+Insert
await selection_bytes_are clipboard "$work/expected" ||
  fail "clipboard after a drag and Ctrl+Insert: $(xclip -o -selection clipboard | od -c | head -3)"

# Mark mode: the cursor starts at the left end of the top row.
pick e m
xdotool keydown shift key Down key Down keyup shift
xdotool key ctrl+Insert
await selection_text_is clipboard "$(head -2 "$work/small.txt")" ||
  fail "Mark mode, Shift+Down twice: '$(xclip -o -selection clipboard)'"
kill $pid
wait $pid 2>/dev/null

# Select All and Copy on a file far larger than the limit: the message at once,
# then the first whole lines below 16 MiB.
awk 'BEGIN { for (i = 0; i < 400000; i++) printf "%08d the same log line, again and again\n", i }' > "$work/big.log"
start "$work/big.log"
pick e s
xdotool key ctrl+Insert
box=$(find_window "^Scanlet$" DIALOG)
[ -n "$box" ] || fail "no limit message after Select All and Copy"
await focus_is "$box" || fail "the limit message has not the keyboard"
xdotool key Return
# The whole lines that stay below 16 MiB with CR LF and the final zero.
fit=$(((16 * 1024 * 1024 - 1) / ($(head -1 "$work/big.log" | wc -c) + 1)))
await selection_text_is clipboard "$(head -$fit "$work/big.log")" ||
  fail "Select All on a large file: $(xclip -o -selection clipboard | wc -l) lines"
# A middle-click paste takes as much.
await selection_text_is primary "$(head -$fit "$work/big.log")" ||
  fail "primary selection of Select All: $(xclip -o -selection primary | wc -l) lines"
kill $pid
wait $pid 2>/dev/null
pid=""
[ $failures -eq 0 ] || exit 1
echo "3 passed, 0 failed"
