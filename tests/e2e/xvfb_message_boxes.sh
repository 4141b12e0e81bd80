#!/usr/bin/env bash
# Message boxes in a real X session, without a window manager and under openbox: a
# box stands above the window it belongs to and has the keyboard, and when it
# closes the keyboard is back in that window, so that its keys work again.
set -u
program=$1
work=$(mktemp -d)
pid=""
xvfb=""
wm=""
cleanup() {
  [ -n "$pid" ] && kill $pid 2>/dev/null
  [ -n "$wm" ] && kill $wm 2>/dev/null
  [ -n "$xvfb" ] && kill $xvfb 2>/dev/null
}
trap 'cleanup; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"

# wait_until COMMAND...: the shared wait for the command to succeed; ten seconds
# were too few for a start under openbox on a loaded machine.
wait_until() { await "$@"; }
two_shown() { [ "$(xdotool search --onlyvisible --name '^Scanlet$' 2>/dev/null | wc -l)" -ge 2 ]; }
visible() {  # the first visible window whose title matches; fails when there is none
  local window
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$window" ] && echo "$window"
}
# The program's windows from the bottom up, as the X server (or the window manager)
# stacks them.
stacking() {
  if [ -n "$wm" ]; then
    xprop -root _NET_CLIENT_LIST_STACKING | tr -c '0-9a-fx\n' ' ' | tr ' ' '\n' | grep '^0x' |
      while read -r id; do printf '%d\n' "$id"; done
  else
    # xwininfo lists the root's children from the top down.
    xwininfo -root -children | awk '/^ +0x/ {print $1}' | tac | while read -r id; do printf '%d\n' "$id"; done
  fi
}
above() {  # above UPPER LOWER: UPPER is stacked over LOWER
  local order
  order=$(stacking)
  local upper lower
  upper=$(printf '%s\n' "$order" | grep -nx "$1" | cut -d: -f1)
  lower=$(printf '%s\n' "$order" | grep -nx "$2" | cut -d: -f1)
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}

failed=0
session() {  # session NAME LOGO_MS [wm]: under openbox with wm
  local name=$1 logo=$2 manager=${3:-}
  mkdir -p "$work/$name/Scanlet"
  printf '[PM_ControlPanel]\nLogoDisplayTime=%s\n' "$logo" > "$work/$name/Scanlet/profile.ini"
  start_session "$work/$name" 1280x1024 "$work/$name"
  wm=""
  # The program starts only once the manager manages the screen: a window mapped
  # while it is still starting is adopted later, or not at all.
  if [ -n "$manager" ]; then
    start_window_manager || { echo "$name: openbox did not start"; return 1; }
  fi
  printf 'some text\n' > "$work/$name/a.txt"
  "$program" "$work/$name/missing.txt" &
  pid=$!
  local main="" box="" window
  if [ "$logo" -gt 0 ]; then
    # Behind the logo the main window is hidden: the box stands over the logo, the
    # keyboard goes back to the logo, and to the main window once the logo is over.
    local shown
    shown=$(wait_until visible '^Introducing Scanlet$' >/dev/null && visible '^Introducing Scanlet$')
    box=$(wait_until visible '^Scanlet$' >/dev/null && visible '^Scanlet$')
    [ -n "$shown" ] && [ -n "$box" ] || { echo "$name: no logo and box at start-up"; return 1; }
    wait_until focus_is "$box" || { echo "$name: the start-up box has not the keyboard"; return 1; }
    above "$box" "$shown" || { echo "$name: the start-up box stands under the logo"; return 1; }
    xdotool key Return
    wait_until focus_is "$shown" || { echo "$name: after the box the keyboard is not in the logo"; return 1; }
    main=$(wait_until visible '^Scanlet \(untitled\)$' >/dev/null && visible '^Scanlet \(untitled\)$')
    wait_until focus_is "$main" || { echo "$name: after the logo the keyboard is not in the main window"; return 1; }
    return 0
  fi
  # Until the box is answered the main window is titled as the box is: the box is
  # the one that belongs to another window.
  wait_until two_shown || { echo "$name: no main window and box at start-up"; return 1; }
  for window in $(xdotool search --onlyvisible --name '^Scanlet$'); do
    if xprop -id "$window" WM_TRANSIENT_FOR | grep -q 'window id'; then box=$window; else main=$window; fi
  done
  wait_until focus_is "$box" || { echo "$name: the start-up box has not the keyboard"; return 1; }
  above "$box" "$main" || { echo "$name: the start-up box stands under the main window"; return 1; }
  xdotool key Return
  wait_until focus_is "$main" ||
    { echo "$name: after the box the keyboard is in $(xdotool getwindowfocus), not the main window"; return 1; }

  # A box of a dialog: a search that finds nothing. The keyboard goes back to the
  # dialog, and from it to the main window.
  xdotool key ctrl+o
  wait_until visible '^Open$' >/dev/null || { echo "$name: Ctrl+O after the box showed nothing"; return 1; }
  xdotool key ctrl+a
  xdotool type "$work/$name/a.txt"
  xdotool key Return
  wait_until visible '^Scanlet - ' >/dev/null || { echo "$name: the file did not open"; return 1; }
  main=$(visible '^Scanlet - ')
  wait_until focus_is "$main" || { echo "$name: after Open the keyboard is not in the main window"; return 1; }
  xdotool key ctrl+f
  local find
  find=$(wait_until visible '^Search$' >/dev/null && visible '^Search$')
  [ -n "$find" ] || { echo "$name: Ctrl+F showed no Search dialog"; return 1; }
  wait_until focus_is "$find" || { echo "$name: the Search dialog has not the keyboard"; return 1; }
  above "$find" "$main" || { echo "$name: the Search dialog stands under the main window"; return 1; }
  xdotool type 'nowhere in it'
  xdotool key Return
  box=$(wait_until visible '^Scanlet$' >/dev/null && visible '^Scanlet$')
  [ -n "$box" ] || { echo "$name: no box for a search that found nothing"; return 1; }
  wait_until focus_is "$box" || { echo "$name: the search's box has not the keyboard"; return 1; }
  above "$box" "$find" || { echo "$name: the search's box stands under its dialog"; return 1; }
  xdotool key Return
  wait_until focus_is "$find" ||
    { echo "$name: after the search's box the keyboard is not in the dialog"; return 1; }
  xdotool key Escape
  wait_until focus_is "$main" || { echo "$name: after the dialog the keyboard is lost"; return 1; }
  # The keys reach the main window again.
  xdotool key ctrl+f
  wait_until visible '^Search$' >/dev/null || { echo "$name: Ctrl+F after the box showed nothing"; return 1; }
  return 0
}

passed=0
for run in "bare 0" "logo 1000" "openbox 0 wm"; do
  # shellcheck disable=SC2086
  if session $run; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  cleanup
  pid="" wm="" xvfb=""
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
