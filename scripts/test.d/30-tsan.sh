#!/usr/bin/env bash
# lane: tsan
# The whole CTest suite under ThreadSanitizer (the tsan preset, build-tsan/),
# and the string tables' build-once test beside it. A data race or
# lock-order fault fails the run, not just a report.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
build="$root/build-tsan"
port=$(cat "$root/scripts/service-port")
jobs=${PELORYN_JOBS:-$(nproc)}
started=$SECONDS
cd "$root"
bash scripts/configure.sh tsan -DPELORYN_BASE_URL="http://127.0.0.1:$port"
# Only the suite's programs (the `suite` target: the program of each test,
# made in one parallel build) and the build-once test; the GTK stage builds
# its own program in this folder.
as_build cmake --build --preset tsan -j"$jobs" --target suite string_tables_tsan_test
built=$SECONDS
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$root/desktop/tests/tsan.supp ${TSAN_OPTIONS:-}"
# GCC 12's ThreadSanitizer cannot map its shadow memory under the high
# address-space randomisation of some newer kernels; the tests run with
# randomisation off there (setarch's setting is inherited by the children).
launcher=()
if ! "$build/desktop/string_tables_tsan_test" --gtest_filter='TranslationsBuildOnce.*' \
    --gtest_brief=1 >/dev/null 2>&1 && command -v setarch >/dev/null; then
  launcher=(setarch "$(uname -m)" -R)
fi
"${launcher[@]}" "$build/desktop/string_tables_tsan_test" --gtest_brief=1
"${launcher[@]}" ctest --preset tsan -j"$jobs"
echo "TSan stage: $((SECONDS - started)) s (build $((built - started)) s, tests $((SECONDS - built)) s)"
