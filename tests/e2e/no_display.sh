#!/usr/bin/env bash
# Without a display the program says so in one line and exits 1, without a crash.
set -u
program=$1
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1 >/dev/null)
code=$?
[ "$code" -eq 1 ] || { echo "exit code $code, expected 1"; exit 1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "expected one line, got: $out"; exit 1; }
case "$out" in *display*) ;; *) echo "message does not mention the display: $out"; exit 1 ;; esac
echo "1 passed, 0 failed"
