# Sourced by the end-to-end scripts: an X server of their own and ways to wait for
# what the program shows on it. Every wait is for something the script can see
# (a window, its type, a selection's text), polled up to a limit that only a hung
# program reaches; none is a fixed time.

# How long a wait may take, in tenths of a second: far more than a loaded machine
# needs, so that reaching it means the thing never came.
AWAIT_TENTHS=${AWAIT_TENTHS:-300}

# start_xvfb WORK WIDTHxHEIGHT starts an X server on a display it picks itself (so
# runs side by side never meet on one), exports DISPLAY and sets xvfb to its pid;
# 1 when it did not come up. The server writes its display number once it accepts
# connections, so the script reads it from a pipe and waits for nothing else. It
# never resets: by default the server resets whenever its last client leaves, and
# a program that connects while it does (just after xdpyinfo or the last run ends)
# fails with "could not connect to display".
start_xvfb() {
  local work=$1 size=$2 number=""
  mkfifo "$work/displayfd" || return 1
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$work/displayfd" >/dev/null 2>&1 &
  xvfb=$!
  # A server that ends without a number closes the pipe: the read returns at once.
  read -r -t "$((AWAIT_TENTHS / 10))" number <"$work/displayfd"
  rm -f "$work/displayfd"
  [ -n "$number" ] || return 1
  DISPLAY=:$number
  export DISPLAY
  xdpyinfo >/dev/null 2>&1
}

# start_session WORK WIDTHxHEIGHT PROFILE: the X server of start_xvfb, with the
# program to run on it (not offscreen) and PROFILE as its configuration folder;
# ends the script when the server does not come up.
start_session() {
  start_xvfb "$1" "$2" || { echo "Xvfb did not start"; exit 1; }
  export XDG_CONFIG_HOME=$3
  unset QT_QPA_PLATFORM
}

# await COMMAND...: runs the command until it succeeds; 1 when it never did.
await() {
  for _ in $(seq "$AWAIT_TENTHS"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The shown windows whose title matches $1 and whose window type includes $2 (a
# word of _NET_WM_WINDOW_TYPE: NORMAL, DIALOG, POPUP_MENU), one a line.
shown_windows() {
  local window
  for window in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q "_NET_WM_WINDOW_TYPE_$2" &&
      echo "$window"
  done
}

# find_window TITLE_REGEX [TYPE] prints the first shown window whose title matches
# (and whose type includes TYPE, NORMAL unless given), once it is there; nothing
# when none came.
find_window() {
  found_window=""
  await first_shown_window "$1" "${2:-NORMAL}"
  printf '%s' "$found_window"
}
first_shown_window() {
  found_window=$(shown_windows "$1" "$2" | head -1)
  [ -n "$found_window" ]
}

# The window's first picture is out: the layer gives a frame its icon only then,
# so the frame has its place and its contents, and input reaches what it shows.
drawn() { xprop -id "$1" -len 1 _NET_WM_ICON 2>/dev/null | grep -q CARDINAL; }

# find_drawn_window TITLE_REGEX: find_window's frame, once drawn.
find_drawn_window() {
  local window
  window=$(find_window "$1")
  [ -n "$window" ] && await drawn "$window" && printf '%s' "$window"
}

# The window has the keyboard focus: keys go to it.
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# A pull-down menu of the program is open: keys go to it.
menu_open() { [ -n "$(shown_windows '' POPUP_MENU)" ]; }
menu_closed() { ! menu_open; }

# pick MENU_KEY KEY: item KEY of the pull-down that Alt+MENU_KEY opens, each key
# once what it goes to is there: a key sent before the pull-down is up would
# reach the window beneath. Ends the script when the pull-down does not behave.
pick() {
  xdotool key alt+"$1"
  await menu_open || { echo "Alt+$1 opened no pull-down"; exit 1; }
  xdotool key "$2"
  await menu_closed || { echo "the pull-down stayed after $2"; exit 1; }
}

process_gone() { ! kill -0 "$1" 2>/dev/null; }

# start_window_manager starts openbox on $DISPLAY and sets wm to its pid, once it
# manages the screen (it names itself on the root window); 1 when it did not.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  await window_manager_running
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# profile_without_logo DIR writes a profile in DIR whose start shows no logo, so
# that a session begins with the main window (logo_session.sh covers the logo).
profile_without_logo() {
  mkdir -p "$1/Scanlet" && printf '[PM_ControlPanel]\nLogoDisplayTime=0\n' > "$1/Scanlet/profile.ini"
}

# quit_with_f3 WINDOW PID: F3 in the main window must end the program, with exit
# code 0; the script's own fail reports where it does not.
quit_with_f3() {
  xdotool key --window "$1" F3
  await process_gone "$2" || fail "F3 did not end the program"
  wait "$2"
  local code=$?
  [ "$code" -eq 0 ] || { echo "exit code $code"; exit 1; }
}
