#!/usr/bin/env bash
# Fuzzes the settings readers for a bounded time (PELORYN_FUZZ_SECONDS,
# default 20) with clang's libFuzzer in a build directory of its own. Fails
# when the fuzzer finds a crash, a sanitizer report or a hang.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
seconds=${PELORYN_FUZZ_SECONDS:-20}

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPELORYN_FUZZ=ON >/dev/null
cmake --build "$build" --target settings_fuzz -j"$(nproc)"

# New inputs go to a scratch corpus; the committed seeds are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/fuzz-artifacts"
log="$build/fuzz-artifacts/settings_fuzz.log"
if "$build/desktop/settings_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -dict="$root/desktop/fuzz/settings.dict" \
     -artifact_prefix="$build/fuzz-artifacts/" "$scratch" "$root/desktop/fuzz/corpus/settings" \
     >"$log" 2>&1; then
  grep -E "^Done|^#[0-9]+.*DONE" "$log" | tail -n 2 || tail -n 2 "$log"
  echo "settings fuzz: no crash in ${seconds} s"
else
  tail -n 80 "$log"
  echo "settings fuzz: FAILED (inputs kept in $build/fuzz-artifacts/)" >&2
  exit 1
fi
