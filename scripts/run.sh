#!/usr/bin/env bash
# Builds the program against the local prayer-time service, starts the
# service on 127.0.0.1, runs the program and stops the service when the
# program ends.
#
# "Detect my city" asks the service where this machine is. The local service
# cannot find that out by itself: give it a position as
#   PELORYN_POSITION="LAT,LNG" bash scripts/run.sh
# (degrees, e.g. "51.5074,-0.1278"), and it reports that position.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=$(cat "$root/scripts/service-port")
program="$root/build/desktop/peloryn"

service_args=(--port "$port")
if [ -n "${PELORYN_POSITION:-}" ]; then
  # Checked before the long build; the service checks the ranges again.
  if ! [[ $PELORYN_POSITION =~ ^-?[0-9]+(\.[0-9]+)?,-?[0-9]+(\.[0-9]+)?$ ]]; then
    echo "run.sh: PELORYN_POSITION must be LAT,LNG in degrees (e.g. 51.5074,-0.1278), not '$PELORYN_POSITION'" >&2
    exit 2
  fi
  service_args+=(--position "$PELORYN_POSITION")
fi

bash "$root/scripts/install-deps.sh"
PELORYN_TARGETS=peloryn bash "$root/scripts/build.sh"
if [ ! -x "$program" ]; then
  echo "run.sh: $program has not been built (the desktop program is not complete yet)" >&2
  exit 1
fi

node "$root/service/main.mjs" "${service_args[@]}" &
service_pid=$!
stop_service() {
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Wait (up to 10 s) until the service answers.
answers() {
  node -e 'fetch(process.argv[1]).then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))' \
    "http://127.0.0.1:$port/desktop/update/latest.json"
}
for _ in $(seq 1 100); do
  answers && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "run.sh: the local service did not start (is port $port in use?)" >&2
    exit 1
  fi
  sleep 0.1
done
answers || { echo "run.sh: the local service does not answer on port $port" >&2; exit 1; }

"$program" "$@"
