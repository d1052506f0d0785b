#!/usr/bin/env bash
# lane: asan
# The native suite (CTest) under AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer: the asan-ubsan preset, build-asan/. The suite
# runs here only, so that its programs are compiled once for Linux without
# the thread sanitizer; the first report fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
port=$(cat "$root/scripts/service-port")
jobs=${PELORYN_JOBS:-$(nproc)}
started=$SECONDS
cd "$root"
bash scripts/configure.sh asan-ubsan -DPELORYN_BASE_URL="http://127.0.0.1:$port"
# Only the suite's programs (the `suite` target: the program of each test,
# made in one parallel build); the desktop backend's tests and the program
# itself are not part of it.
as_build cmake --build --preset asan-ubsan -j"$jobs" --target suite
built=$SECONDS
ctest --preset asan-ubsan -j"$jobs"
echo "native suite under ASan+UBSan: $((SECONDS - started)) s (build $((built - started)) s, tests $((SECONDS - built)) s)"
