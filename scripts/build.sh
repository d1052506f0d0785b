#!/usr/bin/env bash
# Configures and builds the native program in build/ against the local
# prayer-time service's address (scripts/service-port).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=$(cat "$root/scripts/service-port")
cmake -S "$root" -B "$root/build" -DPELORYN_BASE_URL="http://127.0.0.1:$port" "$@" >/dev/null
cmake --build "$root/build" -j"$(nproc)"
