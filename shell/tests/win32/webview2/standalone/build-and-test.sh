#!/usr/bin/env bash
# Cross-builds the web-view host and its tests with mingw-w64 into
# build-win32-webview2/ (or $1) and runs every test program under wine, in a
# prefix of its own inside that folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../../.." && pwd)
build=$(realpath -m "${1:-$root/build-win32-webview2}")
jobs=${JOBS:-4}

cmake -S "$here" -B "$build" >/dev/null
cmake --build "$build" -j"$jobs"

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export PELORYN_AUTOMATION=1
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  timeout 180 wineboot -i >/dev/null 2>&1
  # A crash ends the program instead of waiting in wine's debugger.
  timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d 'no-such-debugger.exe' /f >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null 2>&1
fi
timeout 60 wineserver -p >/dev/null 2>&1 || true
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true' EXIT

# Output goes through a file: wine's service processes keep a pipe open.
log="$build/test-output.txt"
status=0
for test in "$build"/webview2_tests/*_test.exe; do
  echo "== $(basename "$test")"
  result=0
  (cd "$(dirname "$test")" && timeout 120 xvfb-run -a wine "$test" >"$log" 2>&1) || result=$?
  tr -d '\r' <"$log"
  if [ "$result" -ne 0 ]; then
    echo "!! $(basename "$test") ended with $result"
    status=1
  fi
done
exit $status
