#!/usr/bin/env bash
# run-tests.sh BUILD: runs every Windows test program of BUILD under wine,
# each as one process, and prints one line per program; fails when one
# fails. The caller sets up wine, the display and the test server relay.
set -euo pipefail
build=$1
test_timeout=${PELORYN_WINE_TEST_TIMEOUT:-300}

# Cases that wine 8 cannot pass: it implements neither FileRenameInfoEx
# nor any other replace of a file that a reader holds open in one step
# (MoveFileExW answers 5, FileRenameInfoEx 87), so a save that meets a
# reader fails there; current Windows 10 and 11 take the rename.
declare -A wine_gaps=(
  [settings_file_test]="-SettingsFile.AFileThatAnotherHandleHoldsOpenIsStillReplaced:SettingsFile.ConcurrentWritesNeverMixTheirTexts"
)

# The current program of the loop below, its log holding all it writes.
run_program() {
  timeout "$test_timeout" wine "$test" --gtest_brief=1 "${filter[@]}" >"$log" 2>&1
}

failed=()
mapfile -t tests < <(find "$build/shell" "$build/desktop" -maxdepth 1 -name '*_test.exe' | sort)
mkdir -p "$build/test-logs"
for test in "${tests[@]}"; do
  name=$(basename "$test" .exe)
  log="$build/test-logs/$name.log"
  filter=()
  if [ -n "${wine_gaps[$name]:-}" ]; then
    filter=("--gtest_filter=${wine_gaps[$name]}")
    echo "left out under wine: $name ${wine_gaps[$name]#-}"
  fi
  from=$SECONDS
  status=0
  run_program || status=$?
  # A program that wrote nothing at all never reached its main() (seen once
  # on two busy cores: a failing exit and an empty log). It gets one more
  # start; a test that fails says so in its output and is not run again.
  if [ "$status" -ne 0 ] && [ ! -s "$log" ]; then
    echo "did not start: $name (exit $status, no output); starting it again"
    status=0
    run_program || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    echo "passed: $name ($(tr -d '\r' <"$log" | grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' | head -1), $((SECONDS - from)) s)"
  else
    echo "FAILED: $name after $((SECONDS - from)) s, exit $status (log: $log)"
    # Nothing that matches (a log with no test output) is no reason to stop.
    tr -d '\r' <"$log" | grep -E '^\[  FAILED|Failure|Expected|Which is|Actual' | head -20 || true
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed under wine: ${failed[*]}"
  exit 1
fi
