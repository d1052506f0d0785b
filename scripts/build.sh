#!/usr/bin/env bash
# Configures (the dev preset of CMakePresets.json) and builds the native
# program in build/ against the local prayer-time service's address
# (scripts/service-port).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=$(cat "$root/scripts/service-port")
cd "$root"
cmake --preset dev -DPELORYN_BASE_URL="http://127.0.0.1:$port" "$@" >/dev/null
cmake --build --preset dev -j"$(nproc)"
