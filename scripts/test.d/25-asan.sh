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
# Only the suite's programs (the `suite` target: the program of each test,
# made in one parallel build); the desktop backend's tests and the program
# itself are not part of it.
cmake --build --preset asan-ubsan -j"$jobs" --target suite
built=$SECONDS
ctest --preset asan-ubsan -j"$jobs"
echo "ASan+UBSan stage: $((SECONDS - started)) s (build $((built - started)) s, tests $((SECONDS - built)) s)"
