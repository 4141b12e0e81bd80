#!/usr/bin/env bash
# Without a display the program says so in one line and exits 1, without a crash;
# --help and --version need no display at all, and an unknown switch is a usage error.
set -u
program=$1
failed=0
fail() { echo "$*"; failed=1; }
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@"; }

out=$(nodisplay 2>&1 >/dev/null); code=$?
[ "$code" -eq 1 ] || fail "no display: exit code $code, expected 1"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "no display: expected one line, got: $out"
case "$out" in *display*) ;; *) fail "no display: message does not mention the display: $out" ;; esac

for arg in --help -h; do
  out=$(nodisplay "$arg" 2>/dev/null); code=$?
  [ "$code" -eq 0 ] || fail "$arg: exit code $code, expected 0"
  case "$out" in "Usage: scanlet "*) ;; *) fail "$arg: no usage on standard output: $out" ;; esac
done
for arg in --version -v; do
  out=$(nodisplay "$arg" 2>/dev/null); code=$?
  [ "$code" -eq 0 ] || fail "$arg: exit code $code, expected 0"
  printf '%s\n' "$out" | grep -qxE 'Scanlet [0-9]+\.[0-9]+\.[0-9]+' || fail "$arg: printed '$out'"
done
for arg in --frobnicate -x; do
  out=$(nodisplay "$arg" 2>&1 >/dev/null); code=$?
  [ "$code" -eq 2 ] || fail "$arg: exit code $code, expected 2"
  first=$(printf '%s\n' "$out" | head -1)
  [ "$first" = "scanlet: unknown option '$arg'" ] || fail "$arg: first line on standard error: $first"
  printf '%s\n' "$out" | sed -n 2p | grep -q '^Usage: scanlet ' || fail "$arg: no usage after the message: $out"
done
# After "--" a name that looks like a switch is a file: without a display that
# is the display's message, not a usage error.
out=$(nodisplay -- --frobnicate 2>&1 >/dev/null); code=$?
[ "$code" -eq 1 ] || fail "-- --frobnicate: exit code $code, expected 1: $out"

if [ $failed -eq 0 ]; then echo "1 passed, 0 failed"; else echo "0 passed, 1 failed"; exit 1; fi
