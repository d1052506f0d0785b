#!/usr/bin/env bash
# lane: dev
# The service client's cache hit: load_times answered from a fresh cache file
# must cost at most 1.5 times a plain read and parse of the same file. Both
# are timed in the same run, in alternating rounds on the thread's CPU clock,
# and each cache-hit round is divided by the plain round beside it
# (cache_hit_against_plain in desktop/bench/data_bench.cpp). The stage fails
# when even the lower end of the median ratio's 99% confidence interval is
# above the limit, so that a busy machine's noise cannot fail it; a machine
# that is noisy in one run gets up to three attempts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PELORYN_BUILD_DIR:-$root/build}
bench="$build/desktop/data_bench"
if [[ ! -x "$bench" ]]; then
  echo "data_bench was not built: is Google Benchmark (libbenchmark-dev) installed?"
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One counter of the paired benchmark in the JSON report.
counter() {
  awk -v want="\"$1\":" '
    /"name":/ { name = $2 }
    name ~ /^"cache_hit_against_plain/ && $1 == want { sub(",", "", $2); printf "%.3f", $2 + 0; exit }
  ' "$out/report.json"
}

limit=1.5
for attempt in 1 2 3; do
  "$bench" --benchmark_filter='^cache_hit_against_plain' \
    --benchmark_out="$out/report.json" --benchmark_out_format=json >/dev/null 2>&1
  hit=$(counter hit_us)
  plain=$(counter plain_us)
  ratio=$(counter ratio)
  low=$(counter ratio_low)
  if [[ -z "$hit" || -z "$plain" || -z "$ratio" || -z "$low" ]]; then
    echo "the benchmark report lacks the paired figures"
    exit 1
  fi
  echo "attempt $attempt: load_times cache hit ${hit} us, plain read and parse ${plain} us," \
    "median ratio ${ratio}, lower end ${low} (limit ${limit})"
  if awk -v r="$low" -v l="$limit" 'BEGIN { exit !(r <= l) }'; then
    exit 0
  fi
done
echo "the cache-hit path stayed above ${limit} times the plain read and parse"
exit 1
