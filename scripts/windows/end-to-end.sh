#!/usr/bin/env bash
# end-to-end.sh BUILD: build-windows/desktop/peloryn.exe under wine, in the
# prefix, display and wineserver that the caller set up, against the local
# service on the port of scripts/service-port (the address the stage built
# the program with). The stand-in runtime of the web-view tests is put and
# recorded where an installed runtime would be; its controllers come up but
# load no page, so what is checked is the native start around the pages:
#   - without a runtime the program ends within seconds with its message;
#   - a first start writes the Run value and no settings.json, makes the
#     web views' profile in the local AppData, places and shows the widget
#     and adds the tray icon; a second launch hands over and exits 0 while
#     the first goes on;
#   - a start with a saved city fills the month cache in the local AppData.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
exe="$build/desktop/peloryn.exe"
probe="$build/shell/peloryn_window_probe.exe"
stand_in="$build/shell/stand_in/EmbeddedBrowserWebView.dll"
work="$build/end-to-end"
rm -rf "$work"
mkdir -p "$work"
export PELORYN_AUTOMATION=1

failures=0
fail() {
  echo "FAILED: end to end: $*"
  failures=$((failures + 1))
}

# Waits up to $1 seconds for the command to succeed, checking twice a second.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.5
  done
}

users=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -1)
roaming="$users/AppData/Roaming/com.peloryn.desktop"
local_data="$users/AppData/Local/com.peloryn.desktop"
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
record='HKLM\Software\WOW6432Node\Microsoft\EdgeUpdate'
channel='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'

fresh_user() {
  rm -rf "$roaming" "$local_data"
  timeout 60 wine reg delete "$run_key" /v Peloryn /f >/dev/null 2>&1 || true
}
run_value() { timeout 60 wine reg query "$run_key" /v Peloryn 2>/dev/null | tr -d '\r' | grep -F 'Peloryn'; }
desktop_state() { timeout 60 wine "$probe" 2>/dev/null | tr -d '\r' >"$work/desktop.txt"; }
# The widget (the program's window titled with the product name alone)
# shown inside the screen, and an icon in the notification area.
widget_shown() {
  desktop_state || return 1
  grep -q '^tray [1-9]' "$work/desktop.txt" || return 1
  awk '
    $1 == "screen" { w = $2; h = $3 }
    $1 == "window" && $2 == 1 && NF == 7 && $7 == "Peloryn" { x[n] = $3; y[n] = $4; r[n] = $3 + $5; b[n] = $4 + $6; n++ }
    END { for (i = 0; i < n; i++) if (x[i] >= 0 && y[i] >= 0 && r[i] <= w && b[i] <= h) exit 0; exit 1 }' \
    "$work/desktop.txt"
}
cached_months() { compgen -G "$local_data/cache/times_*.json" >/dev/null; }

program_pid=""
start_program() {
  timeout 300 wine "$exe" "$@" >"$work/program.log" 2>&1 &
  program_pid=$!
}
end_program() {
  [ -n "$program_pid" ] || return 0
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

service_pid=""
cleanup() {
  end_program
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  timeout 60 wine reg delete "$record" /f >/dev/null 2>&1 || true
}
trap cleanup EXIT

# No runtime anywhere: the message, and an end within seconds.
timeout 60 wine reg delete "$record" /f >/dev/null 2>&1 || true
fresh_user
started=$SECONDS
status=0
timeout 60 wine "$exe" >"$work/no-runtime.out" 2>"$work/no-runtime.err" || status=$?
took=$((SECONDS - started))
message=$(tr -d '\r' <"$work/no-runtime.err")
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || [ "$took" -gt 30 ]; then
  fail "without a runtime the program ended with $status after $took s"
elif ! grep -q 'WebView2' <<<"$message" || ! grep -q 'https://' <<<"$message"; then
  fail "without a runtime the message names neither the runtime nor where to get it: $message"
else
  echo "passed: end to end: without a runtime, ended with $status after $took s: $message"
fi

# The stand-in where the per-machine record of an installed runtime points.
runtime="$WINEPREFIX/drive_c/peloryn-end-to-end/EdgeWebView/143.0.3650.58"
mkdir -p "$runtime/EBWebView/x64"
cp "$stand_in" "$runtime/EBWebView/x64/EmbeddedBrowserWebView.dll"
timeout 60 wine reg add "$record\\ClientState\\$channel" /v EBWebView \
  /d 'C:\peloryn-end-to-end\EdgeWebView\143.0.3650.58' /f >/dev/null

port=$(cat "$root/scripts/service-port")
[ -d "$root/service/node_modules" ] || (cd "$root/service" && npm ci --no-audit --no-fund --no-update-notifier --loglevel=error)
node "$root/service/main.mjs" --port "$port" >"$work/service.log" 2>&1 &
service_pid=$!
service_up() { grep -q 'listening' "$work/service.log"; }
if ! until_true 30 service_up; then
  fail "the local service did not start on port $port: $(cat "$work/service.log")"
  exit 1
fi

# A first start.
fresh_user
start_program
if until_true 90 run_value >/dev/null && until_true 90 widget_shown; then
  echo "passed: end to end: first start: $(run_value | sed 's/^ *//')"
  sed 's/^/  /' "$work/desktop.txt"
  value=$(run_value)
  grep -qF 'peloryn.exe" --autostart' <<<"$value" || fail "the Run value is not the quoted program and --autostart: $value"
  [ ! -e "$roaming/settings.json" ] || fail "a first start wrote settings.json"
  [ -d "$local_data/WebView2" ] || fail "no web view profile under the local AppData"
  second=0
  timeout 60 wine "$exe" --autostart >"$work/second.log" 2>&1 || second=$?
  if [ "$second" -ne 0 ]; then
    fail "the second launch ended with $second"
  elif ! kill -0 "$program_pid" 2>/dev/null; then
    fail "the first instance ended with the second launch"
  else
    echo "passed: end to end: a second launch handed over and exited 0"
  fi
else
  fail "first start: no Run value or no widget and tray icon shown; $(cat "$work/desktop.txt" 2>/dev/null); program: $(tr -d '\r' <"$work/program.log" | tail -5)"
fi
end_program

# A start with a saved city fetches its months from the service.
fresh_user
mkdir -p "$roaming"
cat >"$roaming/settings.json" <<'JSON'
{"city":{"slug":"united-kingdom/london","name":"London","region":"England","country":"United Kingdom","tz":"Europe/London"},"autostart":false}
JSON
start_program
if until_true 90 cached_months; then
  echo "passed: end to end: month cache: $(cd "$local_data/cache" && ls times_*.json | tr '\n' ' ')"
  for file in "$local_data"/cache/times_*.json; do
    node -e 'const d = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8")); if (!Array.isArray(d.days) || d.days.length < 28) process.exit(1)' "$file" ||
      fail "$(basename "$file") is no month of the service"
  done
  run_value >/dev/null && fail "the Run value was written although the settings turn it off"
else
  fail "no month cache under $local_data; program: $(tr -d '\r' <"$work/program.log" | tail -5)"
fi
end_program

[ "$failures" -eq 0 ]
