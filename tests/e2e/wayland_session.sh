#!/usr/bin/env bash
# The program as a native Wayland client, where there is no X server: under a
# headless compositor with a white desktop, its window shows the file, as the
# compositor's own screenshots of its output prove: a page of letters darkens
# the screen by far more than the window's frame and menu bar could. Skipped
# (77) when the compositor or the toolkit's Wayland plugin is not installed.
set -u
program=$1
work=$(mktemp -d)
weston_pid="" pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$weston_pid" ] && kill $weston_pid 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

command -v weston >/dev/null && command -v weston-screenshooter >/dev/null ||
  { echo "weston is not installed"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "the toolkit's Wayland plugin (qt6-wayland) is not installed"; exit 77; }

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/Scanlet" "$work/shots"
printf '[PM_ControlPanel]\nLogoDisplayTime=0\n' >"$XDG_CONFIG_HOME/Scanlet/profile.ini"
printf '[shell]\nbackground-color=0xffffffff\npanel-position=none\n' >"$work/weston.ini"
unset DISPLAY QT_QPA_PLATFORM
# --debug lets a client take screenshots; the pixman renderer draws the output.
weston --config="$work/weston.ini" --backend=headless-backend.so --use-pixman \
  --width=1024 --height=768 --socket=scanlet-test --idle-time=0 --debug \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
export WAYLAND_DISPLAY=scanlet-test
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || fail "weston did not start: $(tail -3 "$work/weston.log")"

# The screen's mean brightness, 0 (black) to 255 (white), from a new screenshot.
brightness() {
  rm -f "$work/shots"/*.png
  (cd "$work/shots" && weston-screenshooter >/dev/null 2>&1) || return 1
  pngtopnm "$work/shots"/*.png | ppmtopgm | pamsumm -mean -brief
}
# Waits until the screen's brightness is $1 ("<" or ">") $2, up to ten seconds;
# prints the brightness last seen.
await_brightness() {
  local now=""
  for _ in $(seq 100); do
    now=$(brightness) || now=""
    [ -n "$now" ] && awk -v a="$now" -v b="$2" -v op="$1" \
      'BEGIN { exit !(op == "<" ? a < b : a > b) }' && break
    sleep 0.1
  done
  echo "$now"
}

# Waits until two screenshots in a row agree, the first darker than $1: the
# window is drawn whole. Prints the brightness.
await_settled() {
  local before="" now=""
  before=$(await_brightness '<' "$1")
  for _ in $(seq 100); do
    now=$(brightness) || now=""
    [ -n "$now" ] && [ "$now" = "$before" ] && break
    before=$now
    sleep 0.1
  done
  echo "$now"
}

# The desktop once the shell has painted it white.
desktop=$(await_brightness '>' 254)
awk -v a="$desktop" 'BEGIN { exit !(a != "" && a > 254) }' ||
  fail "the compositor's desktop did not turn white: brightness $desktop"

# A window on an empty file: frame, menu bar and an empty page.
: >"$work/empty.txt"
QT_QPA_PLATFORM=wayland "$program" "$work/empty.txt" 2>"$work/empty.log" &
pid=$!
empty=$(await_settled "$(awk -v d="$desktop" 'BEGIN { print d - 0.5 }')")
awk -v a="$empty" -v d="$desktop" 'BEGIN { exit !(a != "" && a < d - 0.5) }' ||
  fail "no window showed on the empty file: $(cat "$work/empty.log")"
kill -0 $pid 2>/dev/null || fail "the program ended under Wayland: $(cat "$work/empty.log")"
kill $pid
wait $pid
pid=""

# The same window on a page of letters: the page must darken the screen by more
# than twice what the whole empty window did.
for i in $(seq 60); do printf 'MWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMWMW\n'; done >"$work/letters.txt"
# Started as a user without an X server starts it, with nothing that names the
# platform: the program finds the compositor itself.
"$program" "$work/letters.txt" 2>"$work/letters.log" &
pid=$!
limit=$(awk -v d="$desktop" -v e="$empty" 'BEGIN { print e - 2 * (d - e) }')
shown=$(await_brightness '<' "$limit")
awk -v a="$shown" -v b="$limit" 'BEGIN { exit !(a != "" && a < b) }' ||
  fail "the window does not show the file: brightness $shown, the empty window's $empty, the desktop's $desktop"
kill -0 $pid 2>/dev/null || fail "the program ended under Wayland: $(cat "$work/letters.log")"
echo "1 passed, 0 failed"
