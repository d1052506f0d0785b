#!/usr/bin/env bash
# The widget at rest: CPU time of the program's whole process tree plus its
# X server, and the wake-ups per second of both, against a bare WebKitGTK
# window of the same size and visual showing a static page, and showing the
# same page with one text changed each second, in interleaved rounds (each
# window on an Xvfb of its own, software rendering), printed side by side
# with min/median/max. A measurement, not a test: with the defaults
# (3 rounds, 60 s of rest after 20 s) it takes about 13 minutes.
#   scripts/measure-rest.sh [build folder] [rounds] [rest seconds] [settle seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target peloryn bare_webview -j4 >/dev/null
exec dbus-run-session -- node "$root/test/e2e/measure-rest.mjs" "$build" "${2:-3}" "${3:-60}" "${4:-20}"
