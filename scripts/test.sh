#!/usr/bin/env bash
# Installs what is missing, builds the program and the tools the stages run,
# and runs every test: each stage of scripts/test.d/ in name order; the
# first failing stage fails the run. At the end it prints each step's wall
# time and the processor time its processes used (user and system, of the
# processes waited for), and the totals, also when a step failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
steps=()

# The user and system time of this shell's finished child processes, in
# seconds (from /proc: `times` in a command substitution sees a subshell's).
ticks=$(getconf CLK_TCK)
children_cpu() {
  local stat fields
  stat=$(< "/proc/$$/stat")
  stat=${stat##*) }
  read -r -a fields <<< "$stat"
  echo $(((fields[13] + fields[14]) / ticks))
}

time_table() {
  echo "=== time table (wall, processor)"
  local row
  for row in "${steps[@]}"; do
    echo "$row"
  done
  printf '%-22s %6d s %6d s\n' total $((SECONDS - started)) "$(children_cpu)"
}
trap time_table EXIT

# step NAME COMMAND...: runs the command as one row of the table.
step() {
  local name=$1 from=$SECONDS cpu_from result=passed
  cpu_from=$(children_cpu)
  shift
  echo "=== $name"
  "$@" || result=FAILED
  steps+=("$(printf '%-22s %6d s %6d s  %s' "$name" $((SECONDS - from)) \
    $(($(children_cpu) - cpu_from)) "$result")")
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
