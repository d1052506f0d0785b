#!/usr/bin/env bash
# lane: dev
# The settings page's city_index round trip through the real program and its
# page bridge, with the local service's real index, must cost at most 3
# times a plain JSON.parse of the same rows in the same page, and little
# more than a bare WebKitGTK view that answers the same text at once
# (the median of per-pair ratios of interleaved batches, past the run's
# noise, up to three attempts; test/e2e/city-index.bench.js).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
build=${PELORYN_BUILD_DIR:-$root/build}
if [ ! -x "$build/desktop/peloryn" ] || [ ! -x "$build/shell/bare_webview" ]; then
  as_build cmake --build "$build" --target peloryn bare_webview -j"$(nproc)"
fi
export PELORYN_BUILD_DIR=$build
with_lock service-port timeout 420 xvfb-run -a -n 140 -s "-screen 0 1280x800x24" dbus-run-session -- \
  node --test --test-reporter=spec "$root/test/e2e/city-index.bench.js"
