#!/usr/bin/env bash
# The real program prints through a real CUPS: a private cupsd with a raw queue
# whose backend appends each job to a file, LPT1 pointed at
# "|lp -o raw -d QUEUE" in the profile, File > Print under Xvfb; the file must
# hold exactly the job's bytes. Exits 77 (skipped) where cupsd cannot run here.
set -u
program=$1
skip() { echo "SKIPPED: $*"; exit 77; }
for tool in cupsd lp lpadmin Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (Debian: cups-daemon, cups-client, xvfb, xdotool, x11-utils)"
done
[ "$(id -u)" -eq 0 ] || skip "cupsd runs its queues' backends only when started as root, and this test runs as $(id -un)"

work=$(mktemp -d /tmp/scanlet-cups-XXXXXX)
chmod 0755 "$work"
cupsd_pid=""
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The program's own output goes with a failure, so that a run that ended early
# says why.
fail() {
  echo "FAILED: $*"
  [ -f "$work/error_log" ] && tail -5 "$work/error_log"
  [ -s "$work/program.out" ] && { echo "the program wrote:"; tail -5 "$work/program.out"; }
  exit 1
}

# A cupsd of our own on a private socket, with its own state and a backend that
# appends the job (its file, or standard input) to the path in its device URI.
mkdir -p "$work"/{root,spool,tmp,cache,state,bin/backend,home}
for sub in daemon filter notifier cgi-bin monitor; do
  [ -e /usr/lib/cups/$sub ] && ln -s /usr/lib/cups/$sub "$work/bin/$sub"
done
cat > "$work/bin/backend/scanletfile" <<'BACKEND'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct scanletfile "Unknown" "Scanlet test file"'; exit 0; fi
out=${DEVICE_URI#scanletfile:}
if [ -n "${6:-}" ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
BACKEND
chmod 0700 "$work/bin/backend/scanletfile"
chmod 0755 "$work/bin" "$work/bin/backend"
cat > "$work/cupsd.conf" <<CONF
Listen $work/cups.sock
LogLevel warn
DefaultAuthType None
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat > "$work/cups-files.conf" <<CONF
ServerRoot $work/root
ServerBin $work/bin
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/error_log
AccessLog $work/access_log
PageLog $work/page_log
SystemGroup root
CONF
cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" &
cupsd_pid=$!
. "$(dirname "$0")/xvfb.sh"
await test -S "$work/cups.sock" || skip "cupsd did not start here (see its log: $(tail -1 "$work/error_log" 2>/dev/null))"
export CUPS_SERVER=$work/cups.sock
queue=scanlet-test
lpadmin -p "$queue" -E -v "scanletfile:$work/printed.bin" -m raw 2>/dev/null || fail "lpadmin could not make the raw queue"

# The user's profile points LPT1 at the queue, as the README shows.
mkdir -p "$work/home/Scanlet"
cat > "$work/home/Scanlet/profile.ini" <<INI
[Printer%20Ports]
LPT1=|lp -o raw -d $queue
INI
file=$work/letter.txt
printf 'Dear printer,\r\n\tthis is Scanlet.\n\xe9t\xe9\n' > "$file"  # CR LF and LF line ends
# No header, eject at the end, tabs of 8: the defaults of a fresh profile.
printf 'Dear printer,\r\n        this is Scanlet.\r\n\xe9t\xe9\r\n\r\n\f' > "$work/expected.bin"

xvfb=""
start_xvfb "$work" 1280x1024
started=$?
xvfb_pid=$xvfb
[ "$started" -eq 0 ] || fail "Xvfb did not start"
export XDG_CONFIG_HOME=$work/home
unset QT_QPA_PLATFORM
"$program" "$file" >"$work/program.out" 2>&1 &
app_pid=$!
window=$(find_drawn_window "^Scanlet - ")
if [ -z "$window" ]; then
  process_gone "$app_pid" && { wait "$app_pid"; fail "the program ended with code $? before its window appeared"; }
  fail "no Scanlet window appeared"
fi
xdotool windowfocus --sync "$window" 2>/dev/null
pick f p
await cmp -s "$work/printed.bin" "$work/expected.bin" || {
  echo "the queue received:"; od -c "$work/printed.bin" 2>/dev/null | head; fail "the queue's output differs from the job's bytes"
}
# The job has ended once its Printing window has gone: F3 before that would ask
# whether to stop the job.
printing_over() { [ -z "$(shown_windows '^Printing$' '')" ]; }
await printing_over || fail "the Printing window stayed after the job"
xdotool key --window "$window" F3
await process_gone "$app_pid" || fail "F3 did not end the program"
wait "$app_pid"
code=$?
app_pid=""
[ "$code" -eq 0 ] || fail "exit code $code"
echo "1 passed, 0 failed"
