# Sourced by the end-to-end scripts. start_xvfb WORK WIDTHxHEIGHT starts an X server
# on a display it picks itself (so runs side by side never meet on one), exports
# DISPLAY and sets xvfb to its pid; 1 when it did not come up.
start_xvfb() {
  local work=$1 size=$2
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || return 1
  DISPLAY=:$(head -1 "$work/display")
  export DISPLAY
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# start_session WORK WIDTHxHEIGHT PROFILE: the X server of start_xvfb, with the
# program to run on it (not offscreen) and PROFILE as its configuration folder;
# ends the script when the server does not come up.
start_session() {
  start_xvfb "$1" "$2" || { echo "Xvfb did not start"; exit 1; }
  export XDG_CONFIG_HOME=$3
  unset QT_QPA_PLATFORM
}

# find_window TITLE_REGEX prints the first window whose title matches, waiting up to
# ten seconds for it; nothing when none came.
find_window() {
  local window=""
  for _ in $(seq 100); do
    window=$(xdotool search --name "$1" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  printf '%s' "$window"
}
