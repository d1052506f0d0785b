#!/usr/bin/env bash
# Start time (process start to the widget page's load) and memory (RSS and
# PSS of the whole process tree) of the program against a bare WebKitGTK
# window showing the same page, under Xvfb with a session bus.
#   scripts/measure.sh [build folder] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
cmake --build "$build" --target peloryn bare_webview -j"$(nproc)" >/dev/null
exec xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
  node "$root/test/e2e/measure.mjs" "$build" "$runs"
