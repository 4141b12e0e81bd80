#!/usr/bin/env bash
# The real program on a log compressed with gzip and with zstd, as a user meets
# it: the title says the compression, the first screen, Ctrl+End once the file
# is read, and a search for a line near the end each show what the same steps
# show on the unpacked log. The view's part of the window is what is compared:
# the status line under it says "reading..." while the file is read.
# With SHOTS=DIR it leaves a screenshot of each step in DIR.
set -u
program=$1
work=$(mktemp -d)
pid=""
xvfb=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
profile_without_logo "$work"
start_session "$work" 1024x768 "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Enough lines that the content is read in many blocks; one near the end to find.
awk 'BEGIN { for (i = 1; i <= 60000; i++) {
  if (i == 59990) printf "%06d the needle near the end of the log\n", i
  else printf "%06d INFO request served by worker %d in %d ms\n", i, i % 17, (i * 7919) % 1000 } }' \
  > "$work/app.log"
gzip -c "$work/app.log" > "$work/app.log.1.gz"
zstd -q -c "$work/app.log" > "$work/app.log.2.zst"

# The view's rows, without the menu bar, the status line or the scroll bar.
view() { import -window "$window" -crop 600x300+0+40 +repage "$1" 2>/dev/null; }
shot() { [ -n "${SHOTS:-}" ] && import -window root "$SHOTS/$1.png"; return 0; }
same_as() { view "$work/now.png" && cmp -s "$work/now.png" "$1"; }
# Drawn and still: two pictures in a row agree, and not the one before the key.
settled_from() {
  view "$work/a.png" && view "$work/b.png" && cmp -s "$work/a.png" "$work/b.png" &&
    ! cmp -s "$work/a.png" "$1"
}
# The whole window, status line and scroll bar too: once the file is read, its
# line count and the thumb are the unpacked log's.
whole() { import -window "$window" "$1" 2>/dev/null; }
whole_settled() { whole "$work/a.png" && whole "$work/b.png" && cmp -s "$work/a.png" "$work/b.png"; }
read_to_the_end() { whole "$work/now.png" && cmp -s "$work/now.png" "$work/plain-whole.png"; }
search_open() { focus_is "$(shown_windows '^Search$' DIALOG | head -1)"; }
search_closed() { [ -z "$(shown_windows '^Search$' DIALOG)" ]; }

# session FILE NAME TITLE_SUFFIX: the steps on FILE, each picture kept as
# NAME-STEP.png; the unpacked log's pictures (NAME plain) are the reference.
session() {
  local file=$1 name=$2 suffix=$3
  "$program" "$file" &
  pid=$!
  window=$(find_drawn_window "^Scanlet - ")
  [ -n "$window" ] || { echo "no main window for $file"; exit 1; }
  local title
  title=$(xdotool getwindowname "$window")
  [ "$title" = "Scanlet - $file$suffix" ] || fail "$name: title '$title'"
  await focus_is "$window" || { echo "$name: the main window has not the keyboard"; exit 1; }
  : > "$work/none.png"
  if [ "$name" = plain ]; then
    await settled_from "$work/none.png" && cp "$work/a.png" "$work/plain-first.png"
  else
    await same_as "$work/plain-first.png" || fail "$name: the first screen is not the log's"
  fi
  shot "$name-first"
  if [ "$name" = plain ]; then
    await whole_settled && cp "$work/a.png" "$work/plain-whole.png"
  else
    await read_to_the_end || { echo "$name: the file was never read to its end"; exit 1; }
  fi
  xdotool key ctrl+End
  if [ "$name" = plain ]; then
    await settled_from "$work/plain-first.png" && cp "$work/a.png" "$work/plain-end.png"
  else
    await same_as "$work/plain-end.png" || fail "$name: Ctrl+End does not show the log's last lines"
  fi
  shot "$name-end"
  xdotool key ctrl+Home
  await same_as "$work/plain-first.png" || fail "$name: Ctrl+Home does not show the first screen"
  xdotool key ctrl+f
  await search_open || { echo "$name: the Search dialog has not the keyboard"; exit 1; }
  xdotool type --delay 20 'needle near the end'
  xdotool key Return
  await search_closed || { shot "$name-search"; echo "$name: the Search dialog stayed"; exit 1; }
  if [ "$name" = plain ]; then
    await settled_from "$work/plain-first.png" && cp "$work/a.png" "$work/plain-found.png"
  else
    await same_as "$work/plain-found.png" || fail "$name: the search does not show the line near the end"
  fi
  shot "$name-found"
  xdotool key F3
  await process_gone $pid || { echo "$name: F3 did not end the program"; exit 1; }
  wait $pid
  local code=$?
  pid=""
  [ "$code" -eq 0 ] || fail "$name: exit code $code"
}

session "$work/app.log" plain ""
# The reference must show what it stands for: the end and the hit differ from the top.
cmp -s "$work/plain-first.png" "$work/plain-end.png" && { echo "Ctrl+End did not move the plain view"; exit 1; }
session "$work/app.log.1.gz" gzip " (gzip)"
session "$work/app.log.2.zst" zstd " (zstd)"
[ $failures -eq 0 ] || exit 1
echo "2 passed, 0 failed"
