#!/usr/bin/env bash
# The profile as a user keeps it, with the real program under X11: a profile that
# is a link to a notes file is left as it is by a start and F3; a profile written
# by hand, with comments and [Printer Ports], is left as it is by a start and F3,
# and Options > Save adds the options while every line written by hand stays.
set -u
program=$1
work=$(mktemp -d)
pid=""
xvfb=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_session "$work" 1280x1024 "$work"
mkdir -p "$work/Scanlet"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Starts the program and waits for its main window to be drawn (pid, window).
start() {
  "$program" &
  pid=$!
  window=$(find_drawn_window '^Scanlet \(untitled\)$')
  [ -n "$window" ] || { echo "no main window"; exit 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null
  await has_keyboard "$window" || { echo "the main window has no keyboard"; exit 1; }
}
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# F3, and the program's end. The key goes as typed to the window that has the
# keyboard: one sent to a window by id was now and then not seen.
quit() {
  await has_keyboard "$window" || { echo "the main window has no keyboard"; exit 1; }
  xdotool key F3
  await process_gone $pid || { echo "F3 did not end the program"; exit 1; }
  wait $pid || fail "exit code $?"
  pid=""
}

printf 'Notes, not a profile\nno equals sign in here\n' > "$work/notes.txt"
cp "$work/notes.txt" "$work/notes.before"
ln -s ../notes.txt "$work/Scanlet/profile.ini"
start
quit
cmp -s "$work/notes.txt" "$work/notes.before" || fail "the linked notes changed: $(cat "$work/notes.txt")"
[ -L "$work/Scanlet/profile.ini" ] || fail "the profile is no longer a link"

rm "$work/Scanlet/profile.ini"
cat > "$work/Scanlet/profile.ini" <<'INI'
; my own settings, kept by hand
[PM_ControlPanel]
LogoDisplayTime=0

# printers
[Printer Ports]
LPT1=|cat > "/tmp/quo ted.txt"; touch y
INI
cp "$work/Scanlet/profile.ini" "$work/profile.before"
start
quit
cmp -s "$work/Scanlet/profile.ini" "$work/profile.before" || fail "a start and F3 changed the profile"

# Options > Save, and OK in the dialog.
start
pick o s
dialog_has_keyboard() {
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(shown_windows '^Save Options$' '' | head -1)" ]
}
await dialog_has_keyboard || { echo "no Save Options dialog with the keyboard"; exit 1; }
xdotool key Return
await grep -q '^Printer Options=' "$work/Scanlet/profile.ini" || fail "Save wrote no printer options"
grep -q '^Options=@ByteArray(' "$work/Scanlet/profile.ini" || fail "Save wrote no options"
# What was written by hand comes first, line for line, as it was.
head -c "$(stat -c %s "$work/profile.before")" "$work/Scanlet/profile.ini" | cmp -s - "$work/profile.before" ||
  fail "the hand-written lines changed: $(cat "$work/Scanlet/profile.ini")"
quit

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
