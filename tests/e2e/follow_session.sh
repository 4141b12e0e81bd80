#!/usr/bin/env bash
# The real program following a log that another process writes 1,000 lines a
# second: the view moves on by itself; Up stops it there while the log goes on
# growing; F follows again; a rename and a new file under the name (a rotation)
# show the new file. The view's part of the window is what is compared: the
# status line under it changes with every line counted.
# With SHOTS=DIR it leaves a screenshot of each step in DIR.
set -u
program=$1
work=$(mktemp -d)
xvfb=""
writer=""
trap '[ -n "$writer" ] && kill $writer 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
profile_without_logo "$work"
start_session "$work" 1024x768 "$work"
log=$work/app.log
# Lines of the old file start with "old", those of the new one with a row of #.
write_lines() {
  python3 -c '
import sys, time
path, prefix, rate = sys.argv[1], sys.argv[2], 1000.0
start, n = time.time(), 0
while True:
    due = int((time.time() - start) * rate) + 1
    with open(path, "a") as f:
        while n < due:
            f.write("%s %08d written at %.3f\n" % (prefix, n, time.time()))
            n += 1
    time.sleep(0.001)
' "$1" "$2" &
  writer=$!
}
printf 'old first line\n' > "$log"
write_lines "$log" old
"$program" -f "$log" &
pid=$!
window=$(find_drawn_window "^Scanlet - ")
[ -n "$window" ] || { echo "no main window appeared"; kill $pid; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
# The view's top rows, without the status line.
view() { import -window "$window" -crop 600x300+0+40 +repage "$1" 2>/dev/null; }
shot() { [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png"; return 0; }
moving() { view "$work/a.png" && view "$work/b.png" && ! cmp -s "$work/a.png" "$work/b.png"; }
still() { view "$work/a.png" && view "$work/b.png" && cmp -s "$work/a.png" "$work/b.png"; }
fail() { echo "$1"; kill $pid; exit 1; }
await moving || fail "the view did not move on as the log grew"
shot following
xdotool key --window "$window" Up
await still || fail "after Up the view went on moving"
# Still after more lines have come: the log grows by a screen in a moment.
target=$(($(stat -c %s "$log") + 20000))
grown() { [ "$(stat -c %s "$log")" -gt "$target" ]; }
await grown || fail "the writer stopped"
still || fail "the view moved while not following"
shot stopped
xdotool key --window "$window" shift+f
await moving || fail "F did not follow again"
shot resumed
# A rotation: the old file renamed, a new one written under the name.
kill $writer
mv "$log" "$log.1"
write_lines "$log" "################################################"
dark() { view "$work/v.png" && [ "$(convert "$work/v.png" -colorspace Gray -format '%[fx:int(mean*1000)]' info:)" -lt "$1" ]; }
light=$(view "$work/v.png" && convert "$work/v.png" -colorspace Gray -format '%[fx:int(mean*1000)]' info:)
await dark $((light - 20)) || fail "the view did not show the new file"
shot rotated
await moving || fail "the new file is not followed"
quit_with_f3 "$window" $pid
echo "1 passed, 0 failed"
