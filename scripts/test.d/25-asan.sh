#!/usr/bin/env bash
# The whole CTest suite under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer (the asan-ubsan preset, build-asan/). The first
# report fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
port=$(cat "$root/scripts/service-port")
jobs=${PELORYN_JOBS:-$(nproc)}
started=$SECONDS
cd "$root"
cmake --preset asan-ubsan -DPELORYN_BASE_URL="http://127.0.0.1:$port" >/dev/null
cmake --build --preset asan-ubsan -j"$jobs"
built=$SECONDS
ctest --preset asan-ubsan -j"$jobs"
echo "ASan+UBSan stage: $((SECONDS - started)) s (build $((built - started)) s, tests $((SECONDS - built)) s)"
