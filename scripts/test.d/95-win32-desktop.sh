#!/usr/bin/env bash
# The Win32 desktop backend's tests: cross-built with mingw-w64 on their own
# (build/win32desk) and run under wine in a prefix of that build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/win32desk"
# The cross compilers and wine, where the repository lists them apart.
if [ -f "$root/deps/apt-windows.txt" ]; then
  bash "$root/scripts/install-deps.sh" "$root/deps/apt.txt" "$root/deps/apt-windows.txt"
fi
cmake -S "$root/shell/tests/win32/desktop/standalone" -B "$build" >/dev/null
cmake --build "$build" -j4
bash "$root/shell/tests/win32/desktop/run-tests.sh" "$build"
