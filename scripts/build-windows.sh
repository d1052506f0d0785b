#!/usr/bin/env bash
# Cross-builds the program and its tests for 64-bit Windows into
# build-windows/: the program at build-windows/desktop/peloryn.exe, optimised
# and without debug information (a few MB). Installs the missing Debian
# packages first; the libraries built for Windows are kept once per machine
# outside the clone (scripts/windows/build-deps.sh), the host tools in
# build-windows/host, so a second run rebuilds only what changed.
#
# PELORYN_BASE_URL (environment) is the service address, as for the native
# build; the default is the local test service of scripts/service-port.
# Further arguments go to the configure step; a program with debug
# information is built with
#   bash scripts/build-windows.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-windows"
jobs=${PELORYN_JOBS:-$(nproc)}
base_url=${PELORYN_BASE_URL:-http://127.0.0.1:$(cat "$root/scripts/service-port")}

started=$SECONDS
bash "$root/scripts/install-deps.sh" "$root/deps/apt.txt" "$root/deps/apt-windows.txt"
PELORYN_JOBS=$jobs bash "$root/scripts/windows/build-deps.sh" "$build"
echo "Windows libraries ready: $((SECONDS - started)) s"

# The programs that run during the build (the asset generator) and beside
# the tests (the test server relay) are built for this machine.
cd "$root"
bash scripts/configure.sh windows-host
cmake --build --preset windows-host -j"$jobs" >"$build/host-build.log" || {
  tail -40 "$build/host-build.log" >&2
  exit 1
}
echo "host tools ready: $((SECONDS - started)) s"

# The windows preset names the toolchain file, the libraries and the host tools.
bash scripts/configure.sh windows -DPELORYN_BASE_URL="$base_url" "$@"
cmake --build --preset windows -j"$jobs"
echo "Windows build done: $((SECONDS - started)) s"
