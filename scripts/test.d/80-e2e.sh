#!/usr/bin/env bash
# lane: dev
# The real program end to end (test/e2e): under Xvfb with a session bus and
# a notification daemon, against the local service on its fixed port; each
# test file starts a program run of its own. The
# screenshot of the widget lands in build/e2e/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
build=${PELORYN_BUILD_DIR:-$root/build}
for target in desktop/peloryn shell/drag_source; do
  if [ ! -x "$build/$target" ]; then
    as_build cmake --build "$build" --target "$(basename "$target")" -j"$(nproc)"
  fi
done
export PELORYN_BUILD_DIR=$build
with_lock service-port timeout 900 xvfb-run -a -n 130 -s "-screen 0 1280x800x24" dbus-run-session -- \
  node --test --test-concurrency=1 "$root"/test/e2e/*.test.js
