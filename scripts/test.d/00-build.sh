#!/usr/bin/env bash
# lane: dev
# The dev build makes the program and what the GTK, end-to-end and
# benchmark stages run; the suite's programs are built by the sanitizer
# stages, which run them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
PELORYN_TARGETS="peloryn drag_source bare_webview gtk_backend_test data_bench" \
  as_build bash "$root/scripts/build.sh"
