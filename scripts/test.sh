#!/usr/bin/env bash
# Installs what is missing, builds the program and the tools the stages run,
# and runs every test: each stage of scripts/test.d/ in name order; the
# first failing stage fails the run. At the end it prints each step's wall
# time and the total, also when a step failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
steps=()

time_table() {
  echo "=== time table"
  local row
  for row in "${steps[@]}"; do
    echo "$row"
  done
  printf '%-22s %6d s\n' total $((SECONDS - started))
}
trap time_table EXIT

# step NAME COMMAND...: runs the command as one row of the table.
step() {
  local name=$1 from=$SECONDS result=passed
  shift
  echo "=== $name"
  "$@" || result=FAILED
  steps+=("$(printf '%-22s %6d s  %s' "$name" $((SECONDS - from)) "$result")")
  if [ "$result" != passed ]; then
    echo "=== FAILED: $name"
    return 1
  fi
}

step install-deps bash "$root/scripts/install-deps.sh"
# The dev build makes the program and what the GTK, end-to-end and
# benchmark stages run; the suite's programs are built by the sanitizer
# stages, which run them.
step build env PELORYN_TARGETS="peloryn drag_source bare_webview gtk_backend_test data_bench" \
  bash "$root/scripts/build.sh"
for stage in "$root"/scripts/test.d/*.sh; do
  step "$(basename "$stage" .sh)" bash "$stage"
done
