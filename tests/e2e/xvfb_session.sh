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
window=$(find_window "^Scanlet - ")
[ -n "$window" ] || { echo "no window titled 'Scanlet - ...' appeared"; kill $pid; exit 1; }
title=$(xdotool getwindowname "$window")
expected="Scanlet - $file"
[ "$title" = "$expected" ] || { echo "title '$title', expected '$expected'"; kill $pid; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
sleep 0.5
# Alt+V opens the View pull-down, H picks Hex Display: the picture changes.
xwd -silent -id "$window" > "$profile/text.xwd"
xdotool key --window "$window" alt+v
sleep 0.3
xdotool key --window "$window" h
sleep 0.5
xwd -silent -id "$window" > "$profile/hex.xwd"
if cmp -s "$profile/text.xwd" "$profile/hex.xwd"; then echo "Alt+V, H did not change the view"; kill $pid; exit 1; fi
grep -q 'Options' "$profile/Scanlet/profile.ini" || { echo "no profile written"; kill $pid; exit 1; }
xdotool key --window "$window" F3
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "F3 did not end the program"; kill $pid; exit 1; fi
wait $pid
code=$?
[ "$code" -eq 0 ] || { echo "exit code $code"; exit 1; }
echo "1 passed, 0 failed"
