#!/usr/bin/env bash
# The string tables' build-once map and lookups under ThreadSanitizer, in a
# build folder of their own that builds only that test.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-tsan"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELORYN_BASE_URL=http://127.0.0.1:47113 >/dev/null
cmake --build "$build" --target string_tables_tsan_test -j"$(nproc)"
# A data race or lock-order fault fails the run, not just a report.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
run() { "$build/desktop/string_tables_tsan_test" "$@"; }
# GCC 12's ThreadSanitizer cannot map its shadow memory under the high
# address-space randomisation of some newer kernels; it runs with
# randomisation off there.
if ! run --gtest_filter='TranslationsBuildOnce.*' --gtest_brief=1 >/dev/null 2>&1 \
    && command -v setarch >/dev/null; then
  run() { setarch "$(uname -m)" -R "$build/desktop/string_tables_tsan_test" "$@"; }
fi
run
