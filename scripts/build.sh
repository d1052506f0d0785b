#!/usr/bin/env bash
# Configures (the dev preset of CMakePresets.json) and builds the native
# program in build/ against the local prayer-time service's address
# (scripts/service-port). PELORYN_TARGETS (space-separated) limits the build
# to those targets; by default it makes everything, the tests included.
# Arguments go to the configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=$(cat "$root/scripts/service-port")
jobs=${PELORYN_JOBS:-$(nproc)}
bash "$root/scripts/configure.sh" dev -DPELORYN_BASE_URL="http://127.0.0.1:$port" "$@"
targets=()
for target in ${PELORYN_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$root/build" -j"$jobs" "${targets[@]}"
