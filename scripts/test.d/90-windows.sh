#!/usr/bin/env bash
# lane: windows
# The Windows build and its tests: cross-builds build-windows/, runs every
# Windows test program under wine (scripts/windows/run-tests.sh) and then
# the program itself end to end (scripts/windows/end-to-end.sh), headless,
# in a wine prefix of the build folder's own (made once). A native relay
# runs the tests' HTTP servers (PELORYN_TEST_SERVER_RELAY). One display and
# one wineserver serve the whole run, which ends the server at the end; HOME
# is not written.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
build="$root/build-windows"
started=$SECONDS

# The program of the stage talks to the local service that the end-to-end
# run starts. Its build goes before the other lanes' (a higher priority):
# the tests under wine that follow it, one program at a time, are the
# longest wait of the run.
export PELORYN_BUILD_NICE=5
PELORYN_BASE_URL="http://127.0.0.1:$(cat "$root/scripts/service-port")" as_build bash "$root/scripts/build-windows.sh"
built=$SECONDS

export WINEPREFIX="$build/wine-prefix"
export WINEARCH=win64
export WINEDEBUG=-all
# No menu entries in HOME, no question for Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export HOME="$build/wine-home"
mkdir -p "$HOME"

relay_pid=""
cleanup() {
  [ -z "$relay_pid" ] || kill "$relay_pid" 2>/dev/null || true
  timeout 30 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
}
trap cleanup EXIT
# A server of an earlier run that is still going down would take the
# programs of this one with it.
timeout 30 wineserver -k 2>/dev/null || true
timeout 30 wineserver -w 2>/dev/null || true

# The prefix is made once: a crash must end the program at once instead of
# starting wine's debugger (AeDebug names a program that does not exist),
# and the system is Windows 10, as the build-dependent code expects.
if [ ! -f "$WINEPREFIX/.peloryn-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i 2>/dev/null
  aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  timeout 60 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
  timeout 60 wine reg add "$aedebug" /v Debugger /d 'no-debugger-here.exe' /f >/dev/null
  timeout 60 wine reg add "$aedebug" /v Auto /d 1 /f >/dev/null
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.peloryn-ready"
fi

# One persistent wineserver for every program of the run.
# It goes away by itself an hour after its last program, should the
# clean-up below never run.
timeout 30 wineserver -p3600

port_file="$build/relay.port"
rm -f "$port_file"
"$build/host/desktop/test_http_relay" "$port_file" &
relay_pid=$!
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  sleep 0.1
done
[ -s "$port_file" ] || { echo "the test server relay did not start" >&2; exit 1; }
export PELORYN_TEST_SERVER_RELAY="http://127.0.0.1:$(cat "$port_file")"

# The desktop backend's tests: a recording stand-in browser that
# winebrowser runs with the address, and the stand-in toast manager's log.
work="$build/test-work"
rm -rf "$work"
mkdir -p "$work"
export PELORYN_TEST_OPENED_LOG="$work/opened.log"
cat >"$work/open-url" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$PELORYN_TEST_OPENED_LOG"
SCRIPT
chmod +x "$work/open-url"
export PELORYN_TEST_TOAST_LOG="Z:$work/toast.log"
timeout 60 wine reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$work/open-url" /f >/dev/null

status=0
# The Windows test writes its crash record where the program would: in the
# prefix's per-user local AppData, which the end-to-end run then empties.
timeout 1800 xvfb-run -a -n 150 -s "-screen 0 1280x800x24" bash -c '
  status=0
  bash "$1/scripts/windows/run-tests.sh" "$2" || status=1
  crash_logs=("$WINEPREFIX"/drive_c/users/*/AppData/Local/com.peloryn.desktop/logs/crash.log)
  if [ ! -s "${crash_logs[0]}" ]; then
    echo "FAILED: no crash.log under the prefix'"'"'s AppData/Local"
    status=1
  fi
  source "$1/scripts/lock.sh"
  with_lock service-port bash "$1/scripts/windows/end-to-end.sh" "$2" || status=1
  exit $status' stage "$root" "$build" || status=1

echo "Windows stage: $((SECONDS - started)) s (build $((built - started)) s, tests $((SECONDS - built)) s)"
exit $status
