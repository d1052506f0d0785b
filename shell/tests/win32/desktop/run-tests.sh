#!/usr/bin/env bash
# Runs the Win32 desktop backend's tests under wine, in a prefix of the
# build folder (made once: Windows 10, no debugger, so that a crash ends the
# run), inside an X server, with a recording stand-in browser and a log for
# the stand-in toast manager.
#   run-tests.sh <build folder holding the test programs> [gtest arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
program=$(find "$build" -name win32_desktop_test.exe -print -quit)
[ -n "$program" ] || { echo "no win32_desktop_test.exe under $build" >&2; exit 2; }
folder=$(dirname "$program")

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64

work=$(mktemp -d)
cleanup() {
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/.peloryn-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
  timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d 'C:\no-such-debugger.exe' /f >/dev/null
  timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Auto /d 1 /f >/dev/null
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.peloryn-ready"
fi

# The stand-in browser: winebrowser runs it with the address.
export PELORYN_TEST_OPENED_LOG="$work/opened.log"
cat > "$work/open-url" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$1" >> "$PELORYN_TEST_OPENED_LOG"
SCRIPT
chmod +x "$work/open-url"
export PELORYN_TEST_TOAST_LOG="Z:$work/toast.log"

run() {
  timeout 600 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -e
    wineserver -p
    timeout 60 wine reg add "HKCU\Software\Wine\WineBrowser" /v Browsers /d "$0" /f >/dev/null
    cd "$1"
    shift
    status=0
    timeout 300 wine "$@" || status=$?
    wineserver -k || true
    exit $status' "$work/open-url" "$folder" "$@"
}
run "$program" "$@"
