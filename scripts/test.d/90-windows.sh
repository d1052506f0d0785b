#!/usr/bin/env bash
# The Windows build and its tests: cross-builds build-windows/ and runs
# every Windows test program under wine, each as one process, headless, in
# a wine prefix of the build folder's own (made once). A native relay runs
# the tests' HTTP servers (PELORYN_TEST_SERVER_RELAY). One wineserver
# serves the whole run and is ended at the end; HOME is not written.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-windows"
started=$SECONDS

bash "$root/scripts/build-windows.sh"

export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
# No menu entries in HOME, no question for Mono or Gecko.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export WINEARCH=win64
export HOME="$build/wine-home"
mkdir -p "$HOME"
wine_timeout=${PELORYN_WINE_TIMEOUT:-600}

server_pid=""
relay_pid=""
cleanup() {
  [ -z "$relay_pid" ] || kill "$relay_pid" 2>/dev/null || true
  timeout 30 wineserver -k 2>/dev/null || true
  [ -z "$server_pid" ] || wait "$server_pid" 2>/dev/null || true
}
trap cleanup EXIT

# The prefix is made once: a crash must end the program at once instead of
# starting wine's debugger (AeDebug names a program that does not exist),
# and the system is Windows 10, as the build-dependent code expects.
if [ ! -f "$WINEPREFIX/.peloryn-ready" ]; then
  rm -rf "$WINEPREFIX"
  timeout 300 wineboot -i
  timeout 60 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f >/dev/null
  timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d 'no-debugger-here.exe' /f >/dev/null
  timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Auto /d 1 /f >/dev/null
  timeout 60 wineserver -w
  touch "$WINEPREFIX/.peloryn-ready"
fi

# One persistent wineserver for every program of the run.
timeout "$wine_timeout" wineserver -f -p &
server_pid=$!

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

# Cases that wine 8 cannot pass: it implements neither FileRenameInfoEx
# nor any other replace of a file that a reader holds open in one step
# (MoveFileExW answers 5, FileRenameInfoEx 87), so a save that meets a
# reader fails there; Windows 10 1709 and later take the rename.
declare -A wine_gaps=(
  [settings_file_test]="-SettingsFile.AFileThatAnotherHandleHoldsOpenIsStillReplaced:SettingsFile.ConcurrentWritesNeverMixTheirTexts"
)

failed=()
mapfile -t tests < <(find "$build/shell" "$build/desktop" -maxdepth 1 -name '*_test.exe' | sort)
for test in "${tests[@]}"; do
  name=$(basename "$test" .exe)
  log="$build/test-logs/$name.log"
  mkdir -p "$(dirname "$log")"
  filter=()
  if [ -n "${wine_gaps[$name]:-}" ]; then
    filter=("--gtest_filter=${wine_gaps[$name]}")
    echo "left out under wine: $name ${wine_gaps[$name]#-}"
  fi
  if timeout "$wine_timeout" xvfb-run -a wine "$test" --gtest_brief=1 "${filter[@]}" >"$log" 2>&1; then
    echo "passed: $name ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log" | head -1))"
  else
    echo "FAILED: $name (log: $log)"
    tr -d '\r' <"$log" | grep -E '^\[  FAILED|Failure|error|Expected|Which is|actual' | head -20
    failed+=("$name")
  fi
done

# The Windows test wrote its crash record where the program would: in the
# prefix's per-user local AppData.
crash_logs=("$WINEPREFIX"/drive_c/users/*/AppData/Local/com.peloryn.desktop/logs/crash.log)
if [ ! -s "${crash_logs[0]}" ]; then
  echo "FAILED: no crash.log under the prefix's AppData/Local"
  failed+=(crash-log-location)
fi

echo "Windows stage: $((SECONDS - started)) s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed under wine: ${failed[*]}"
  exit 1
fi
