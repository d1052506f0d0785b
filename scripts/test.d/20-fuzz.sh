#!/usr/bin/env bash
# lane: asan
# Fuzzes the settings readers and the service client's readers of answers
# and cache files with clang's libFuzzer, in a build directory of its own,
# for a bounded time in all (PELORYN_FUZZ_SECONDS, default 20) shared
# between the targets. Fails when a fuzzer finds a crash, a sanitizer
# report or a hang.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lock.sh"
build="$root/build-fuzz"
seconds=${PELORYN_FUZZ_SECONDS:-20}
targets=(settings data)
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

bash "$root/scripts/configure.sh" fuzz
as_build cmake --build "$build" --target "${targets[@]/%/_fuzz}" -j"$(nproc)"

# New inputs go to a scratch corpus; the committed seeds are only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/fuzz-artifacts"
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  log="$build/fuzz-artifacts/${target}_fuzz.log"
  # The data fuzzer's cache files go to the scratch folder, too.
  if TMPDIR="$scratch" "$build/desktop/${target}_fuzz" -max_total_time="$share" -timeout=10 -rss_limit_mb=2048 \
       -dict="$root/desktop/fuzz/$target.dict" \
       -artifact_prefix="$build/fuzz-artifacts/${target}-" "$scratch/$target" \
       "$root/desktop/fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E "^Done|^#[0-9]+.*DONE" "$log" | tail -n 2 || tail -n 2 "$log"
    echo "$target fuzz: no crash in ${share} s"
  else
    tail -n 80 "$log"
    echo "$target fuzz: FAILED (inputs kept in $build/fuzz-artifacts/)" >&2
    exit 1
  fi
done
