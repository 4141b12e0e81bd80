#!/usr/bin/env bash
# The real program in a real X session: it opens the file named on the command
# line, Alt+V then H switches the view, and F3 ends it with exit code 0.
set -u
program=$1
file=${2:-/etc/hosts}
profile=$(mktemp -d)
# No start-up logo: the session starts with the main window (logo_session.sh
# covers the logo).
mkdir -p "$profile/Scanlet" && printf '[PM_ControlPanel]\nLogoDisplayTime=0\n' > "$profile/Scanlet/profile.ini"
xvfb=""
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$profile"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_session "$profile" 1280x1024 "$profile"
"$program" "$file" &
pid=$!
window=$(find_drawn_window "^Scanlet - ")
[ -n "$window" ] || { echo "no window titled 'Scanlet - ...' appeared"; kill $pid; exit 1; }
title=$(xdotool getwindowname "$window")
expected="Scanlet - $file"
[ "$title" = "$expected" ] || { echo "title '$title', expected '$expected'"; kill $pid; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
# The picture the window shows, in FILE.
capture() { xwd -silent -id "$window" > "$1"; }
# The text view once drawn: two captures in a row agree.
settled() { capture "$profile/text.xwd" && capture "$profile/again.xwd" && cmp -s "$profile/text.xwd" "$profile/again.xwd"; }
await settled || { echo "the window's picture never settled"; kill $pid; exit 1; }
# Alt+V opens the View pull-down, H picks Hex Display: the picture changes.
pick v h
changed() { capture "$profile/hex.xwd" && ! cmp -s "$profile/text.xwd" "$profile/hex.xwd"; }
await changed || { echo "Alt+V, H did not change the view"; kill $pid; exit 1; }
[ "$(cat "$profile/Scanlet/profile.ini")" = "$(printf '[PM_ControlPanel]\nLogoDisplayTime=0')" ] ||
  { echo "the profile was changed without a save"; kill $pid; exit 1; }
xdotool key --window "$window" F3
if ! await process_gone $pid; then echo "F3 did not end the program"; kill $pid; exit 1; fi
wait $pid
code=$?
[ "$code" -eq 0 ] || { echo "exit code $code"; exit 1; }
echo "1 passed, 0 failed"
