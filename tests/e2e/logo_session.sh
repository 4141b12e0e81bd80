#!/usr/bin/env bash
# The real program started as a new user starts it, with a fresh profile: the logo
# window shows alone for the desktop's default 2 seconds, then the main window
# takes its place; F3 ends the program with exit code 0, and no profile was made.
set -u
program=$1
profile=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$profile"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_session "$profile" 1280x1024 "$profile"
fail() { echo "$1"; kill $pid 2>/dev/null; exit 1; }
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Timed from the start: the logo's time begins later, so a loaded machine that is
# slow to show or to find the windows only makes the wait look longer.
since=$(date +%s%N)
"$program" &
pid=$!
logo=$(find_window '^Introducing Scanlet$')
[ -n "$logo" ] || fail "no logo window appeared"
[ -z "$(shown '^Scanlet \(untitled\)$')" ] || fail "the main window showed beside the logo"
window=$(find_window '^Scanlet \(untitled\)$')
[ -n "$window" ] || fail "the main window never came"
waited=$(( ($(date +%s%N) - since) / 1000000 ))
[ "$waited" -ge 1500 ] || fail "the logo went after $waited ms, not 2 s"
logo_hidden() { [ -z "$(shown '^Introducing Scanlet$')" ]; }
await logo_hidden || fail "the logo stayed beside the main window"
[ ! -e "$profile/Scanlet/profile.ini" ] || fail "the profile was written without a save"
xdotool windowfocus --sync "$window" 2>/dev/null
quit_with_f3 "$window" $pid
echo "1 passed, 0 failed"
