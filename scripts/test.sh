#!/usr/bin/env bash
# Installs what is missing, makes the dev build, then runs every stage of
# scripts/test.d/. Each stage names its lane ("# lane: NAME"); the lanes run
# side by side (one for every two processors), and the stages of one lane
# run one after another in name order. A stage's output goes to
# build/test-logs/STAGE.log, and the log of a failing stage is printed.
# After a failure no lane starts another stage, and the run fails.
#
# Side by side, the builds and clang-tidy run below the tests' priority,
# and one stage at a time uses the local service's fixed port
# (scripts/lock.sh).
#
# At the end it prints each stage's wall time and the processor time its
# processes used (user and system, of the processes waited for), and the
# totals, also when a stage failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
ticks=$(getconf CLK_TCK)

# The user and system time of a shell's finished child processes, in
# seconds (from /proc: `times` in a command substitution sees a subshell's).
children_cpu() {
  local stat fields
  stat=$(< "/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<< "$stat"
  echo $(((fields[13] + fields[14]) / ticks))
}

logs="$root/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs/rows"
export PELORYN_LOCK_DIR="$logs/locks"
mkdir -p "$PELORYN_LOCK_DIR"
failed_mark="$logs/failed"

time_table() {
  echo "=== time table (wall, processor)"
  cat "$logs"/rows/* 2>/dev/null || true
  printf '%-22s %6d s %6d s\n' total $((SECONDS - started)) "$(children_cpu $$)"
}
trap time_table EXIT

# step ORDER NAME COMMAND...: runs the command as one row of the table, in
# the shell of its lane (whose finished children are the step's processes:
# its $BASHPID, which a command substitution would not see), its output in
# the step's log.
step() {
  local order=$1 name=$2 from=$SECONDS cpu_from result=passed shell=$BASHPID
  shift 2
  cpu_from=$(children_cpu "$shell")
  echo "=== $name: started"
  "$@" >"$logs/$name.log" 2>&1 </dev/null || result=FAILED
  printf '%-22s %6d s %6d s  %s\n' "$name" $((SECONDS - from)) \
    $(($(children_cpu "$shell") - cpu_from)) "$result" >"$logs/rows/$order"
  echo "=== $name: $result after $((SECONDS - from)) s"
  if [ "$result" != passed ]; then
    touch "$failed_mark"
    echo "=== FAILED: $name; the last 400 lines of $logs/$name.log:"
    tail -n 400 "$logs/$name.log"
    return 1
  fi
}

step 00 install-deps bash "$root/scripts/install-deps.sh" || exit 1
# The dev build makes the program and what the GTK, end-to-end and
# benchmark stages run (the suite's programs are built by the sanitizer
# stages, which run them). It comes before the lanes, with the whole
# machine: the longest lane waits for it.
step 01 build env PELORYN_TARGETS="peloryn drag_source bare_webview gtk_backend_test data_bench" \
  bash "$root/scripts/build.sh" || exit 1

# The stages of each lane, in name order, and the lanes in the order of
# their first stage.
declare -A lane_stages=()
lane_order=()
for stage in "$root"/scripts/test.d/*.sh; do
  lane=$(sed -n 's/^# lane: \([a-z0-9-]*\)$/\1/p' "$stage")
  if [ -z "$lane" ]; then
    echo "$stage names no lane (# lane: NAME)" >&2
    exit 1
  fi
  [ -n "${lane_stages[$lane]:-}" ] || lane_order+=("$lane")
  lane_stages[$lane]+="$stage "
done

run_lane() {
  local stage name
  for stage in $1; do
    name=$(basename "$stage" .sh)
    if [ -e "$failed_mark" ]; then
      printf '%-22s %6s   %6s    %s\n' "$name" - - "not run" >"$logs/rows/$name"
      continue
    fi
    step "$name" "$name" bash "$stage" || return 1
  done
}

# Up to one lane for every two processors at a time (PELORYN_LANES): on two
# cores the lanes run one after another, as the stages' own timeouts were
# measured. The Windows lane starts first: its tests under wine follow a
# long build and run one program at a time.
at_once=${PELORYN_LANES:-$(($(nproc) / 2))}
[ "$at_once" -ge 1 ] || at_once=1
ordered=()
[ -z "${lane_stages[windows]:-}" ] || ordered+=(windows)
for lane in "${lane_order[@]}"; do
  [ "$lane" = windows ] || ordered+=("$lane")
done
running=0
status=0
for lane in "${ordered[@]}"; do
  if [ "$running" -ge "$at_once" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_lane "${lane_stages[$lane]}" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
